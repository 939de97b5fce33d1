#pragma once

#include "api/IActionGroup.h"

namespace Sonvia::API {

// The action manager as panels and plug-ins see it (the core's service id 28).
class IActionManager : public IBase {
public:
    SONVIA_INTERFACE(IID_IActionManager, IBase)
    // Adds the group (not owned) to the menus' groups.
    virtual void RegisterActionGroup(IActionGroup* group) = 0;
    // Kept slot: does nothing.
    virtual void ReservedActionSlot() = 0;
};

}  // namespace Sonvia::API
