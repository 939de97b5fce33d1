#pragma once

#include "EventHandlerOf.h"

#include "BasePanel.h"

#include "api/IActionGroup.h"

#include <wx/brush.h>

#include <map>

class wxMenuBar;

namespace Sonvia::UI {
class ActionMenu;
}

namespace Sonvia::UI::Panels {

// Owns the main window's menu bar, built from the action groups registered
// with the action manager: "File", "Echoverse", "Tools", "Plugins" and
// "Help" from the groups of those names, one submenu of "Plugins" per group
// a plug-in registered, and a menu of its own for any other group that
// registers later. It is itself the group "Plugins" ("Manage Plugins",
// "Find More Plugins"). "File" ends with the toolkit's Quit item (Ctrl+Q),
// which closes the main window. As a window it is a painted strip.
//
// Owner indexes: the top-level menus 106 (File), 108 (Echoverse), 107
// (Tools), 109 (Plugins), 5009 (Help), later menus 110 and up; plug-in
// submenu items from 30000 up, apart from the action items' ids (from 201)
// and below the toolkit's limit for menu ids.
class MenuPanel : public BasePanel, public API::IActionGroup {
public:
    static constexpr int FirstSubmenuId = 30000;
    static constexpr int FirstLateMenuIndex = 110;

    explicit MenuPanel(wxWindow* parent);
    ~MenuPanel() override;

    void Initialize() override;
    // Unsubscribes its two handlers; the menu bar stays with the window.
    void Close() override;

    // The registered group of that name fills a new menu appended to the bar.
    ActionMenu* AddTopMenu(const wxString& title, int ownerIndex);
    // A submenu item (the next submenu id) named after the group.
    void AddSubMenu(ActionMenu* parent, API::IActionGroup* group);

    wxMenuBar* GetMenuBar() const { return mMenuBar; }
    ActionMenu* GetPluginsMenu() const { return mPluginsMenu; }
    // The top-level menu of that title, null when none.
    ActionMenu* FindTopMenu(const wxString& title) const;

    // IActionGroup "Plugins"
    void GetName(char* buffer) override;
    int GetCount() override;
    API::IAction* GetAction(int index) override;
    // 0: the options at the plug-in page; 1: the "Web" task at "PluginsUrl".
    void Execute(int action) override;
    // "Find More Plugins" only while the online service can be reached.
    bool IsEnabled(int action) override;
    int GetCheckState(int action) override;
    int FindAction(int id) override;

    SONVIA_RESERVED_SLOTS

    void OnTaskModeChanged(API::IEventArgs* args);
    void OnActionGroupRegistered(API::IEventArgs* args);

private:
    using OnTaskModeChangedHandler = EventHandlerOf<MenuPanel, &MenuPanel::OnTaskModeChanged>;
    using OnActionGroupRegisteredHandler = EventHandlerOf<MenuPanel, &MenuPanel::OnActionGroupRegistered>;

    void Fill(ActionMenu* menu, int ownerIndex, API::IActionGroup* group);
    void Unsubscribe();
    void OnQuit(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxBrush mBrush;
    wxMenuBar* mMenuBar = nullptr;
    ActionMenu* mPluginsMenu = nullptr;
    int mNextSubmenuId = FirstSubmenuId;
    int mNextMenuIndex = FirstLateMenuIndex;
    std::map<wxString, std::pair<ActionMenu*, int>> mMenus;
    OnTaskModeChangedHandler mModeHandler;
    OnActionGroupRegisteredHandler mGroupHandler;
    bool mSubscribed = false;
};

}  // namespace Sonvia::UI::Panels
