#pragma once

#include <wx/log.h>

namespace Sonvia::UI {

// The toolkit's own messages (wxLogError and its kin, its own and ours):
// each goes to the program's log, errors and warnings to standard error as
// well, never into a box of the toolkit's, which no close from outside ends
// and which a start without a user would wait on for good.
class ToolkitLog : public wxLog {
public:
    // Makes it the toolkit's log target, for good: once the toolkit has
    // started, as its start-up drops any target set before.
    static void Install();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};

}  // namespace Sonvia::UI
