#pragma once

#include "api/IEvent.h"

#include <mutex>
#include <vector>

namespace Sonvia {

// One kind of news of a publisher, held by value as a member. Subscribers hand
// it handler objects (which it does not own) and unsubscribe them before they
// go away; the publisher fires it with arguments that live until Fire returns.
//
// Subscribing, unsubscribing and firing may happen on different threads. Fire
// walks a snapshot of the handlers and skips any that was unsubscribed before
// its turn came; handlers subscribed during a firing first hear the next one.
// Unsubscribe does not wait for a call already running on another thread.
class SnEvent : public API::IEvent {
public:
    SnEvent();
    ~SnEvent() override;
    SnEvent(const SnEvent&) = delete;
    SnEvent& operator=(const SnEvent&) = delete;

    int Subscribe(API::IEventHandler* handler) override;
    int Unsubscribe(API::IEventHandler* handler) override;

    // Calls every handler in subscription order with a null sender; nothing
    // while the program is exiting (EventDelivery). With marshal set and a
    // marshaller registered each call runs on the GUI thread while this thread
    // waits; otherwise on this thread, where an exception from a handler ends the
    // firing and passes to the caller.
    virtual void Fire(API::IEventArgs* args, bool marshal);
    virtual int GetHandlerCount();

    SONVIA_RESERVED_SLOTS

private:
    class GuiThreadCall;

    bool IsSubscribed(API::IEventHandler* handler);

    std::mutex mLock;
    std::vector<API::IEventHandler*> mHandlers;
};

}  // namespace Sonvia
