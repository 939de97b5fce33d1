#pragma once

#include <wx/menu.h>

namespace Sonvia::API {
class IActionGroup;
}

namespace Sonvia::UI {

// A menu filled from one action group. Each action item gets a program-wide
// unique menu id (ActionMenuIds) that maps back to the group's action; About
// (5013) and Preferences (5019) become the toolkit's standard About and
// Preferences items and map back to the groups named "Help" and "Tools".
// Opening the menu refreshes every item's enabled state, check mark and text
// from its group; choosing one runs it through its group, and an action that
// throws is reported in one error box ("Error executing plugin action." for a
// plug-in's group) while the menu goes on working.
class ActionMenu : public wxMenu {
public:
    ActionMenu();

    // Appends one item per action of the group, in table order. The owner
    // index is the menu's number in the menu bar (199 or less), or the id of
    // the item whose submenu this is.
    void Populate(int ownerIndex, API::IActionGroup* group);
    // Refreshes the items (and those of submenus) from their groups.
    void UpdateItems();
    // Runs the item chosen (what a menu selection does).
    void OnMenuSelected(wxCommandEvent& event);
    // The same by menu id.
    void RunSelection(int menuId);

    API::IActionGroup* GetGroup() const { return mGroup; }
    int GetOwnerIndex() const { return mOwnerIndex; }

    // The menu item id of an action id (the standard ids for About and
    // Preferences) and back.
    static int ItemIdOfAction(int actionId);
    static int ActionOfStandardItem(int itemId);

private:
    void OnMenuOpen(wxMenuEvent& event);
    API::IActionGroup* GroupForOwner(int ownerIndex);

    API::IActionGroup* mGroup = nullptr;
    int mOwnerIndex = -1;
};

}  // namespace Sonvia::UI
