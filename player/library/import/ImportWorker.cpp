#include "ImportWorker.h"

#include "ImportManager.h"

#include "helpers/CoreLog.h"

#include <wx/log.h>

namespace Sonvia::Services
{

wxThread::ExitCode ImportWorker::Entry()
{
    {
        // wxWidgets keeps a secondary thread's log lines until the GUI thread
        // flushes them; the worker logs through the program's log instead.
        wxLogNull quiet;
        try
        {
            mManager.Entry();
        }
        catch (...)
        {
            Helpers::CoreLog::LogError(L"Import Manager: the import worker ended on an unexpected error.");
        }
    }
    mFinished.store(true);
    mManager.WorkerFinished();
    return nullptr;
}

} // namespace Sonvia::Services
