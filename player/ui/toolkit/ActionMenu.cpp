/*
 * Builds a wx menu from an action group and carries each choice back to the group that owns it.
 * Populate appends the items and keeps the group; opening the menu runs UpdateItems, and choosing
 * an item runs RunSelection. Both turn an item id back into an action by trying the standard ids
 * first, then the shared ActionMenuIds table, whose word holds the owner and the action together.
 * The owner part selects the group through GroupForOwner, so a menu can also run choices that
 * belong to its submenus.
 */
#include "ActionMenu.h"

#include "logic/ActionMenuEntries.h"
#include "logic/ActionMenuIds.h"
#include "logic/ActionText.h"

#include "api/IActionGroup.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "services/ActionManager.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include <wx/menuitem.h>

#include <exception>

namespace Sonvia::UI {
namespace {

API::IActionGroup* FindGroup(const wchar_t* name)
{
    Services::ActionManager* actions = CoreImp::Get().GetActionManager();
    return actions != nullptr ? actions->FindActionGroup(name) : nullptr;
}

// A group with an origin in the action manager counts as a plug-in's. Without an action manager
// the general text is used, and without a status manager nothing is shown.
void ReportFailure(API::IActionGroup* group)
{
    Services::ActionManager* actions = CoreImp::Get().GetActionManager();
    const bool plugin = actions != nullptr && actions->GetOrigin(group) != nullptr;
    const std::wstring text = plugin ? L"Error executing plugin action." : L"Error executing action.";
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowError(text);
}

}  // namespace

ActionMenu::ActionMenu()
{
    Bind(wxEVT_MENU, &ActionMenu::OnMenuSelected, this);
    Bind(wxEVT_MENU_OPEN, &ActionMenu::OnMenuOpen, this);
}

int ActionMenu::ItemIdOfAction(int actionId)
{
    if (actionId == ActionMenuIds::AboutAction)
        return wxID_ABOUT;
    if (actionId == ActionMenuIds::PreferencesAction)
        return wxID_PREFERENCES;
    return actionId;
}

// Accepts either form of the id: wxID_ABOUT and 5013 both give 5013. The result 0 means "not a
// standard item" and sends callers on to the id table.
int ActionMenu::ActionOfStandardItem(int itemId)
{
    if (itemId == wxID_ABOUT || itemId == ActionMenuIds::AboutAction)
        return ActionMenuIds::AboutAction;
    if (itemId == wxID_PREFERENCES || itemId == ActionMenuIds::PreferencesAction)
        return ActionMenuIds::PreferencesAction;
    return 0;
}

// Existing items are not cleared, so a second call appends after them and breaks the match between
// item positions and group indexes that UpdateItems relies on.
void ActionMenu::Populate(int ownerIndex, API::IActionGroup* group)
{
    mOwnerIndex = ownerIndex;
    if (group != nullptr) {
        for (const ActionMenuEntry& entry : BuildActionMenuEntries(*group, ownerIndex, ActionMenuIds::Get())) {
            const wxString text = wxString::FromUTF8(entry.text.c_str());
            switch (entry.kind) {
            case ActionMenuEntry::Kind::Separator:
                AppendSeparator();
                break;
            case ActionMenuEntry::Kind::Standard:
                Append(ItemIdOfAction(entry.actionId), text);
                break;
            case ActionMenuEntry::Kind::Check:
                AppendCheckItem(entry.menuId, text);
                break;
            case ActionMenuEntry::Kind::Plain:
                Append(entry.menuId, text);
                break;
            }
        }
    }
    // Kept as a bare pointer that the menu never deletes, so the group must stay alive as long as
    // the menu can open or run an item.
    mGroup = group;
}

void ActionMenu::UpdateItems()
{
    if (mGroup == nullptr)
        return;
    const wxMenuItemList& items = GetMenuItems();
    int position = 0;
    // The position advances in the loop header, so separators, submenus and skipped items count
    // too.
    for (auto node = items.GetFirst(); node != nullptr; node = node->GetNext(), ++position) {
        wxMenuItem* item = node->GetData();
        if (wxMenu* submenu = item->GetSubMenu()) {
            if (auto* actions = dynamic_cast<ActionMenu*>(submenu))
                actions->UpdateItems();
            continue;
        }
        if (item->IsSeparator())
            continue;
        int actionId = ActionOfStandardItem(item->GetId());
        if (actionId == 0) {
            std::uint32_t word = 0;
            if (!ActionMenuIds::Get().Find(item->GetId(), word))
                continue;
            actionId = ActionMenuIds::ActionOf(word);
        }
        if (actionId == 5002)
            continue;
        item->Enable(mGroup->IsEnabled(actionId));
        if (item->IsCheckable()) {
            const int state = mGroup->GetCheckState(actionId);
            // State 0 leaves the check mark as it is; 1 sets it and any other value clears it.
            if (state != 0)
                item->Check(state == 1);
        }
        // The label is read by position, not by action id: the third item takes its text from
        // GetAction(2).
        if (position < mGroup->GetCount()) {
            if (API::IAction* action = mGroup->GetAction(position))
                item->SetItemLabel(wxString::FromUTF8(ReadActionText(*action).c_str()));
        }
    }
}

API::IActionGroup* ActionMenu::GroupForOwner(int ownerIndex)
{
    // An owner of 3 is a menu bar number, so this menu's own group serves. Larger owners are item
    // ids, whose submenu supplies the group.
    if (ownerIndex <= 199)
        return mGroup;
    if (ownerIndex == ActionMenuIds::HelpId)
        return FindGroup(L"Help");
    wxMenuItem* holder = FindChildItem(ownerIndex);
    // FindChildItem looks only at this menu's direct items, so a holder elsewhere is sought
    // through the whole menu bar.
    if ((holder == nullptr || holder->GetSubMenu() == nullptr) && GetMenuBar() != nullptr)
        holder = GetMenuBar()->FindItem(ownerIndex);
    if (holder != nullptr) {
        if (auto* submenu = dynamic_cast<ActionMenu*>(holder->GetSubMenu()))
            return submenu->GetGroup();
    }
    return mGroup;
}

void ActionMenu::OnMenuSelected(wxCommandEvent& event)
{
    RunSelection(event.GetId());
}

void ActionMenu::RunSelection(int menuId)
{
    // About and Preferences: their groups' own failures are not caught here.
    const int standard = ActionOfStandardItem(menuId);
    if (standard != 0) {
        if (API::IActionGroup* group = FindGroup(standard == ActionMenuIds::AboutAction ? L"Help" : L"Tools"))
            group->Execute(standard);
        return;
    }
    if (menuId == ActionMenuIds::ExitId || menuId == ActionMenuIds::HelpId)
        return;
    std::uint32_t word = 0;
    if (!ActionMenuIds::Get().Find(menuId, word))
        return;
    API::IActionGroup* group = GroupForOwner(ActionMenuIds::OwnerOf(word));
    if (group == nullptr)
        return;
    // Exceptions stop here instead of passing into the wx event handling. The last handler has no
    // message to log, so it only reports.
    try {
        group->Execute(ActionMenuIds::ActionOf(word));
    } catch (const Sonvia::Exception& error) {
        if (auto* log = Services::LogManager::GetInstance())
            log->LogError(L"Menu action failed: " + error.GetMessage());
        ReportFailure(group);
    } catch (const std::exception& error) {
        if (auto* log = Services::LogManager::GetInstance())
            log->LogError(L"Menu action failed: " + wxString::FromUTF8(error.what()).ToStdWstring());
        ReportFailure(group);
    } catch (...) {
        ReportFailure(group);
    }
}

// Passed on, so that the window that popped the menu up hears it too.
void ActionMenu::OnMenuOpen(wxMenuEvent& event)
{
    UpdateItems();
    event.Skip();
}

}  // namespace Sonvia::UI
