#include "InstallerApp.h"

#include <wx/debug.h>
#include <wx/log.h>

#include "InstallerFrame.h"

namespace sonvia::installer {

bool InstallerApp::OnInit()
{
    // The toolkit's own messages go to stderr, never into a box of its own,
    // which would stop a run without a user. Set again here: the toolkit
    // drops the target set before it started.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxLog::DontCreateOnDemand();
    // A failed check is logged: a modal box of its own would stop the run.
    static Corvish::Log log;
    log = mRun.log;
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                          const wxString& message) {
        if (log)
            log(wxString::Format("%s:%d: %s %s", file, line, condition, message).ToStdString(wxConvUTF8));
    });
    mFrame = new InstallerFrame(mRun);
    mFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == mFrame)
            mFrame = nullptr;
        event.Skip();
    });
    mFrame->Show();
    mFrame->CallAfter([frame = mFrame] { frame->Enter(); });
    if (mRun.started)
        mRun.started(*this);
    return true;
}

} // namespace sonvia::installer
