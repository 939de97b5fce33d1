/*
 * Wraps a function in an event handler so that the event marshaller can carry it to the GUI thread
 * like any other event. Without a marshaller the same handler is invoked directly, so both ways
 * log a failure alike.
 */
#include "GuiThreadCall.h"

#include "api/IEventHandler.h"
#include "errors/Exception.h"
#include "events/EventArgs.h"
#include "events/EventDelivery.h"
#include "events/IEventMarshaller.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <exception>

namespace Sonvia::Net {
namespace {

class WorkHandler : public API::IEventHandler {
public:
    explicit WorkHandler(const std::function<void()>& work) : mWork(work) {}

    int Invoke(API::IBase*, API::IEventArgs*) override
    {
        // An exception caught here is only logged, so RunOnGuiThread still answers true when the
        // work threw.
        try {
            mWork();
        } catch (const Exception& error) {
            Helpers::CoreLog::LogError(L"Online services: " + error.GetMessage());
        } catch (const std::exception& error) {
            Helpers::CoreLog::LogError(L"Online services: " + Helpers::FromUtf8(error.what()));
        }
        return 0;
    }

    SONVIA_RESERVED_SLOTS

private:
    // A reference, not a copy: it relies on RunOnGuiThread waiting until the work is done.
    const std::function<void()>& mWork;
};

}  // namespace

bool RunOnGuiThread(const std::function<void()>& work)
{
    if (EventDelivery::IsExiting())
        return false;
    WorkHandler handler(work);
    EventArgs args;
    if (IEventMarshaller* marshaller = EventDelivery::GetMarshaller())
        marshaller->Marshal(&handler, &args);
    else
        handler.Invoke(nullptr, &args);
    return true;
}

}  // namespace Sonvia::Net
