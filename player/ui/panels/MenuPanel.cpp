/*
 * Builds the menu bar from registered action groups and is itself one of those groups. Initialize
 * registers the panel, makes the fixed menus, adds the plug-in submenus and only then subscribes
 * to later registrations. mMenus keeps each top-level menu with its owner index under its title,
 * so a group that registers later either refills the menu of its name or gets a new one.
 */
#include "MenuPanel.h"

#include "OptionsDlg.h"

#include "ActionMenu.h"
#include "MenuControl.h"
#include "UIResources.h"
#include "logic/ActionText.h"

#include "SyncManager.h"
#include "WindowHelpers.h"
#include "api/IBrowserTask.h"
#include "core/CoreImp.h"
#include "events/ActionEventArgs.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace Sonvia::UI::Panels {
namespace {

// The "**end**" entry must stay last: CountActions has no other bound. It is not counted itself,
// so this table gives 3, the separator included.
API::Action gActions[] = {
    API::Action("Manage Plugins", 0),
    API::Action("Find More Plugins", 1),
    API::Action("**sep**", API::ActionSeparatorId),
    API::Action("**end**", API::ActionEndId),
};
// Zero until Initialize counts the table; before that the group looks empty.
int gActionCount = 0;

constexpr int kFileIndex = 106;
constexpr int kToolsIndex = 107;
constexpr int kEchoverseIndex = 108;
constexpr int kPluginsIndex = 109;
constexpr int kHelpIndex = 5009;

const char* const kQuitLabel = "&Quit\tCtrl+Q";

int CountActions()
{
    int count = 0;
    while (gActions[count].GetId() != API::ActionEndId)
        ++count;
    return count;
}

// The Quit item and the separator before it, which end "File".
void RemoveQuit(wxMenu* menu)
{
    // Without a Quit item nothing is removed, so a separator that belongs to the group's own items
    // is kept.
    if (menu->FindItem(wxID_EXIT) == nullptr)
        return;
    // Quit goes first so that its separator becomes the last item. With A, B, separator, Quit the
    // count drops from 4 to 3, position 2 is the separator, and A and B remain.
    menu->Destroy(wxID_EXIT);
    const size_t count = menu->GetMenuItemCount();
    if (count > 0 && menu->FindItemByPosition(count - 1)->IsSeparator())
        menu->Destroy(menu->FindItemByPosition(count - 1));
}

void AppendQuit(wxMenu* menu)
{
    // An empty menu gets Quit alone, without a separator above it.
    if (menu->GetMenuItemCount() > 0)
        menu->AppendSeparator();
    menu->Append(wxID_EXIT, kQuitLabel);
}

}  // namespace

MenuPanel::MenuPanel(wxWindow* parent) : BasePanel(parent), mModeHandler(this), mGroupHandler(this)
{
    // wxAutoBufferedPaintDC requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MenuPanel::OnPaint, this);
}

MenuPanel::~MenuPanel()
{
    Unsubscribe();
}

void MenuPanel::Initialize()
{
    BasePanel::Initialize();
    const UIResources& look = UIResources::Get();
    if (!(mBrush == look.TopBarBrush))
        mBrush = look.TopBarBrush;

    mMenuBar = new wxMenuBar();
    if (auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this)))
        frame->SetMenuBar(mMenuBar);

    // Counted before the group is registered, because whoever reads the group from then on goes by
    // this count.
    gActionCount = CountActions();
    CoreImp& core = CoreImp::Get();
    Services::ActionManager* actions = core.GetActionManager();
    // Must come before the "Plugins" menu is made, since AddTopMenu finds this group by looking up
    // its name.
    if (actions != nullptr)
        actions->RegisterActionGroup(this);

    AddTopMenu("File", kFileIndex);
    AddTopMenu("Echoverse", kEchoverseIndex);
    AddTopMenu("Tools", kToolsIndex);
    mPluginsMenu = AddTopMenu("Plugins", kPluginsIndex);
    AddTopMenu("Help", kHelpIndex);
    if (ActionMenu* file = FindTopMenu("File")) {
        AppendQuit(file);
        // Bound after the menu's own handler, so it runs first.
        file->Bind(wxEVT_MENU, &MenuPanel::OnQuit, this, wxID_EXIT);
    }

    if (actions != nullptr) {
        // (A copy: adding a submenu registers nothing, but a plug-in might.)
        const std::vector<API::IActionGroup*> groups = actions->GetGroups();
        for (API::IActionGroup* group : groups) {
            // Only a group with an origin belongs to a plug-in; the others are matched to
            // top-level menus by name.
            if (actions->GetOrigin(group) != nullptr)
                AddSubMenu(mPluginsMenu, group);
        }
    }

    if (Services::TaskManager* tasks = core.GetTaskManager())
        tasks->ModeChanged.Subscribe(&mModeHandler);
    // Subscribed after the loop above, so that groups already given a submenu there do not get a
    // second one through the event.
    if (actions != nullptr)
        actions->ActionGroupRegistered.Subscribe(&mGroupHandler);
    // Set even when a manager was null; Unsubscribe checks each manager again.
    mSubscribed = true;
    // A row of menu labels is made by class name only (no panel makes one):
    // naming the class here keeps the static link from dropping it.
    if (wxClassInfo::FindClass("MenuControl") != wxCLASSINFO(Controls::MenuControl))
        Services::LogManager::GetInstance()->LogError(L"MenuControl cannot be made by class name");
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Menu Panel");
}

void MenuPanel::Close()
{
    Unsubscribe();
    BasePanel::Close();
}

void MenuPanel::Unsubscribe()
{
    if (!mSubscribed)
        return;
    mSubscribed = false;
    CoreImp& core = CoreImp::Get();
    if (Services::TaskManager* tasks = core.GetTaskManager())
        tasks->ModeChanged.Unsubscribe(&mModeHandler);
    if (Services::ActionManager* actions = core.GetActionManager())
        actions->ActionGroupRegistered.Unsubscribe(&mGroupHandler);
}

void MenuPanel::Fill(ActionMenu* menu, int ownerIndex, API::IActionGroup* group)
{
    if (group == nullptr)
        return;
    const bool file = FindTopMenu("File") == menu;
    // Quit is taken off before the menu is populated and put back afterwards, so it still ends
    // "File" after new items are added.
    if (file)
        RemoveQuit(menu);
    menu->Populate(ownerIndex, group);
    if (file)
        AppendQuit(menu);
}

ActionMenu* MenuPanel::AddTopMenu(const wxString& title, int ownerIndex)
{
    Services::ActionManager* actions = CoreImp::Get().GetActionManager();
    API::IActionGroup* group = actions != nullptr ? actions->FindActionGroup(title.ToStdWstring()) : nullptr;
    auto* menu = new ActionMenu();
    // Without a group of that title the menu still goes on the bar, empty. OnActionGroupRegistered
    // finds it in mMenus and fills it once the group registers.
    if (group != nullptr)
        menu->Populate(ownerIndex, group);
    if (mMenuBar != nullptr)
        mMenuBar->Append(menu, title);
    mMenus[title] = {menu, ownerIndex};
    return menu;
}

void MenuPanel::AddSubMenu(ActionMenu* parent, API::IActionGroup* group)
{
    if (parent == nullptr || group == nullptr)
        return;
    // One number serves as both the menu item's id and the owner index of the submenu's actions:
    // 30000 for the first, 30001 for the next.
    const int id = mNextSubmenuId++;
    auto* menu = new ActionMenu();
    parent->Append(id, wxString::FromUTF8(ReadGroupName(*group).c_str()), menu);
    menu->Populate(id, group);
}

ActionMenu* MenuPanel::FindTopMenu(const wxString& title) const
{
    const auto found = mMenus.find(title);
    return found != mMenus.end() ? found->second.first : nullptr;
}

void MenuPanel::OnActionGroupRegistered(API::IEventArgs* args)
{
    auto* event = dynamic_cast<ActionEventArgs*>(args);
    Services::ActionManager* actions = CoreImp::Get().GetActionManager();
    if (event == nullptr || event->Group == nullptr || actions == nullptr)
        return;
    API::IActionGroup* group = event->Group;
    // A plug-in's group goes under "Plugins" whatever its name, even if it is called "File".
    if (actions->GetOrigin(group) != nullptr) {
        AddSubMenu(mPluginsMenu, group);
        return;
    }
    const wxString name = wxString::FromUTF8(ReadGroupName(*group).c_str());
    const auto found = mMenus.find(name);
    // Late menus take 110 to 199, ninety in all; the next one draws from the submenu counter
    // instead, so the two kinds share no number.
    if (found == mMenus.end()) {
        // (After 199 a number could be taken for a submenu item's id.)
        const int index = mNextMenuIndex <= 199 ? mNextMenuIndex++ : mNextSubmenuId++;
        AddTopMenu(name, index);
    } else {
        // The owner index is the one the menu was made with, so a refill does not change it.
        Fill(found->second.first, found->second.second, group);
    }
}

void MenuPanel::OnTaskModeChanged(API::IEventArgs*)
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    wxWindow* top = wxGetTopLevelParent(this);
    if (tasks == nullptr || top == nullptr)
        return;
    Freeze();
    // (The zoom attributes of the window have no equivalent here.)
    Helpers::SetWindowStyleBit(top, wxMAXIMIZE_BOX, !tasks->IsMiniMode());
    Thaw();
}

void MenuPanel::OnQuit(wxCommandEvent&)
{
    // Close(false) does not force the window shut: its close handler may still veto.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Close(false);
}

void MenuPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The paint background style turns off erasing, so the whole client area is filled here, with
    // the window's own colour when the brush is not valid.
    dc.SetBrush(mBrush.IsOk() ? mBrush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(GetClientRect());
}

void MenuPanel::GetName(char* buffer)
{
    Helpers::CopyFixedText(buffer, API::ActionTextSize, "Plugins");
}

int MenuPanel::GetCount()
{
    return gActionCount;
}

API::IAction* MenuPanel::GetAction(int index)
{
    // The upper bound also keeps the end entry from being handed out: index 3 gives null.
    return index >= 0 && index < gActionCount ? &gActions[index] : nullptr;
}

void MenuPanel::Execute(int action)
{
    CoreImp& core = CoreImp::Get();
    if (action == 0) {
        ::OptionsDlg::ShowOptions(this, ::OptionsDlg::PluginPage);
    } else if (action == 1) {
        Services::TaskManager* tasks = core.GetTaskManager();
        API::ITask* home = tasks != nullptr ? tasks->FindTask(0) : nullptr;
        if (home == nullptr)
            return;
        tasks->SetTaskVisible(home, true, 0);
        Services::ConfigurationManagerImpl* configuration = core.GetConfiguration();
        std::wstring address;
        if (configuration != nullptr)
            address = configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"PluginsUrl");
        // The task is shown in any case, but only one that is also a browser task is sent to the
        // address.
        if (auto* browser = dynamic_cast<API::IBrowserTask*>(home))
            browser->Navigate(address);
    }
}

bool MenuPanel::IsEnabled(int action)
{
    if (action != 1)
        return true;
    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    // A missing sync manager counts as offline.
    return sync != nullptr && sync->IsOnline();
}

int MenuPanel::GetCheckState(int)
{
    return 0;
}

// Returns a position in the table, fit for GetAction, or -1 when no counted entry has the id.
int MenuPanel::FindAction(int id)
{
    for (int index = 0; index < gActionCount; ++index) {
        if (gActions[index].GetId() == id)
            return index;
    }
    return -1;
}

}  // namespace Sonvia::UI::Panels
