/*
 * Sorts the toolkit's log records by level into the program's log; errors and warnings leave the
 * switch by break and go on to standard error, while the lower levels return first.
 */
#include "ToolkitLog.h"

#include "services/LogManager.h"

#include <cstdio>

namespace Sonvia::UI {

void ToolkitLog::Install()
{
    // SetActiveTarget hands back the previous target, which is then the caller's to delete.
    delete wxLog::SetActiveTarget(new ToolkitLog());
    // Should the target ever be taken away, no box-showing one comes in its place.
    wxLog::DontCreateOnDemand();
}

void ToolkitLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&)
{
    const std::wstring text = L"Toolkit: " + message.ToStdWstring();
    Services::LogManager* log = Services::LogManager::GetInstance();
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
        log->LogError(text);
        break;
    case wxLOG_Warning:
        log->LogWarning(text);
        break;
    case wxLOG_Message:
    case wxLOG_Status:
    case wxLOG_Info:
        log->LogDebug(text);
        return;
    default:
        log->LogTrace(text);
        return;
    }
    std::fprintf(stderr, "%s\n", message.utf8_str().data());
}

}  // namespace Sonvia::UI
