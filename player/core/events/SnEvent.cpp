/*
 * Keeps a locked list of borrowed handler pointers and delivers to a copy of it, so handlers run
 * without the lock and may subscribe or unsubscribe from inside their call. Each delivery checks
 * the live list again: just before a direct call, or on the GUI thread inside GuiThreadCall.
 */
#include "events/SnEvent.h"

#include "events/EventArgs.h"
#include "events/EventDelivery.h"
#include "events/IEventMarshaller.h"

#include <algorithm>

namespace Sonvia {

// What the marshaller runs on the GUI thread: the real handler, unless it was
// unsubscribed or the program began exiting while the call waited for its turn.
class SnEvent::GuiThreadCall : public API::IEventHandler {
public:
    GuiThreadCall(SnEvent& event, API::IEventHandler* target) : mEvent(event), mTarget(target) {}

    int Invoke(API::IBase* sender, API::IEventArgs* args) override
    {
        if (EventDelivery::IsExiting() || !mEvent.IsSubscribed(mTarget))
            return 0;
        return mTarget->Invoke(sender, args);
    }

    SONVIA_RESERVED_SLOTS

private:
    SnEvent& mEvent;
    API::IEventHandler* mTarget;
};

SnEvent::SnEvent() = default;

SnEvent::~SnEvent() = default;

int SnEvent::Subscribe(API::IEventHandler* handler)
{
    if (handler == nullptr)
        return 1;
    std::lock_guard<std::mutex> guard(mLock);
    // A repeated subscription answers 1 and changes nothing, so a single Unsubscribe is enough to
    // stop delivery.
    if (std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end())
        return 1;
    mHandlers.push_back(handler);
    return 0;
}

int SnEvent::Unsubscribe(API::IEventHandler* handler)
{
    if (handler == nullptr)
        return 1;
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = std::find(mHandlers.begin(), mHandlers.end(), handler);
    if (found == mHandlers.end())
        return 1;
    mHandlers.erase(found);
    return 0;
}

void SnEvent::Fire(API::IEventArgs* args, bool marshal)
{
    if (EventDelivery::IsExiting())
        return;
    std::vector<API::IEventHandler*> snapshot;
    {
        std::lock_guard<std::mutex> guard(mLock);
        snapshot = mHandlers;
    }
    for (API::IEventHandler* handler : snapshot) {
        // Asked again before each handler, because an earlier one may have started the exit: if
        // the first of three does, the other two hear nothing.
        if (EventDelivery::IsExiting())
            return;
        IEventMarshaller* marshaller = marshal ? EventDelivery::GetMarshaller() : nullptr;
        if (marshaller != nullptr) {
            // Can live on this stack because Marshal blocks until the call has run or been given
            // up.
            GuiThreadCall call(*this, handler);
            marshaller->Marshal(&call, args);
        } else if (IsSubscribed(handler)) {
            handler->Invoke(nullptr, args);
        }
    }
}

int SnEvent::GetHandlerCount()
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mHandlers.size());
}

// Takes mLock itself, so it must not be called with the lock held: std::mutex is not recursive.
bool SnEvent::IsSubscribed(API::IEventHandler* handler)
{
    std::lock_guard<std::mutex> guard(mLock);
    return std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end();
}

}  // namespace Sonvia
