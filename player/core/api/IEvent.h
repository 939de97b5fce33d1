#pragma once

#include "api/IBase.h"
#include "api/IEventHandler.h"

namespace Sonvia::API {

// The subscriber's face of an event (Sonvia::SnEvent). The event does not own
// its handlers.
class IEvent : public IBase {
public:
    SONVIA_INTERFACE(IID_IEvent, IBase)
    // 0 when appended; 1, nothing changed, for null or a handler already subscribed.
    virtual int Subscribe(IEventHandler* handler) = 0;
    // 0 when removed; 1, nothing changed, for null or a handler not subscribed.
    virtual int Unsubscribe(IEventHandler* handler) = 0;
};

}  // namespace Sonvia::API
