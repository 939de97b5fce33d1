#pragma once

#include "api/IActionGroup.h"
#include "events/EventArgs.h"

namespace Sonvia {

// Argument of the action manager's ActionGroupRegistered event.
class ActionEventArgs : public EventArgs {
public:
    explicit ActionEventArgs(API::IActionGroup* group) : Group(group) {}

    API::IActionGroup* Group;
};

}  // namespace Sonvia
