/*
 * Carries work to the GUI thread by wrapping it in a stack-held event handler that the core's
 * marshaller invokes; the wrapper is also where exceptions are turned into log entries.
 */
#include "GuiThreadWork.h"

#include "api/IEventHandler.h"
#include "errors/Exception.h"
#include "events/EventArgs.h"
#include "events/EventDelivery.h"
#include "events/IEventMarshaller.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <wx/thread.h>

#include <exception>

namespace Sonvia::UI {
namespace {

void RunLogged(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Exception& error) {
        Helpers::CoreLog::LogError(L"Scene views: " + error.GetMessage());
    } catch (const std::exception& error) {
        Helpers::CoreLog::LogError(L"Scene views: " + Helpers::FromUtf8(error.what()));
    }
}

class WorkHandler : public API::IEventHandler {
public:
    explicit WorkHandler(const std::function<void()>& work) : mWork(work) {}
    int Invoke(API::IBase*, API::IEventArgs*) override
    {
        RunLogged(mWork);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

private:
    // A reference, not a copy: the work has to outlive the handler, which holds as long as Run
    // waits in Marshal.
    const std::function<void()>& mWork;
};

}  // namespace

void GuiThreadWork::Run(const std::function<void()>& work)
{
    if (wxThread::IsMain()) {
        // Called without RunLogged, so an exception here goes straight to the caller.
        work();
        return;
    }
    if (EventDelivery::IsExiting())
        return;
    WorkHandler handler(work);
    EventArgs args;
    // Handler and arguments live on this stack, so Marshal has to return after Invoke is done, not
    // before.
    if (IEventMarshaller* marshaller = EventDelivery::GetMarshaller())
        marshaller->Marshal(&handler, &args);
    else
        handler.Invoke(nullptr, &args);
}

}  // namespace Sonvia::UI
