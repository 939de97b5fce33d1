#pragma once

#include <string>
#include <vector>

namespace Sonvia::API {
class IActionGroup;
}

namespace Sonvia::UI {

class ActionMenuIds;

// One item of a menu filled from an action group, before it is a menu item.
struct ActionMenuEntry {
    enum class Kind {
        Separator,  // "**sep**": no id
        Plain,      // a plain item with a counter id
        Check,      // a check item (the action's check state was not 0)
        Standard,   // About (5013) or Preferences (5019): keeps its action id
    };
    Kind kind = Kind::Plain;
    int menuId = 0;
    int actionId = 0;
    std::string text;  // UTF-8
};

// The items of a group's actions in table order, taking menu ids from `ids`
// (entered there with the owner index).
std::vector<ActionMenuEntry> BuildActionMenuEntries(API::IActionGroup& group, int ownerIndex, ActionMenuIds& ids);

}  // namespace Sonvia::UI
