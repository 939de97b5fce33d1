#pragma once

#include "api/IEventHandler.h"

namespace Sonvia::UI::Panels {

// A panel's subscription to one event: calls one operation of its owner with
// the event's arguments and answers 0. Panels name each use after the source
// and the event (StatusPanel::StatusManager_StatusChangedHandler) and hold
// one as a member.
template <class Owner, void (Owner::*Operation)(API::IEventArgs*)>
class EventHandlerOf : public API::IEventHandler {
public:
    explicit EventHandlerOf(Owner* owner) : mOwner(owner) {}

    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        (mOwner->*Operation)(args);
        return 0;
    }

    SONVIA_RESERVED_SLOTS

private:
    Owner* mOwner;
};

}  // namespace Sonvia::UI::Panels
