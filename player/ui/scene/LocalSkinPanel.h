#pragma once

#include "BasePanel.h"

#include "api/IActionGroup.h"
#include "api/IEventHandler.h"
#include "api/IMediaHost.h"

#include <wx/menu.h>
#include <wx/string.h>

namespace Sonvia::UI {
class ContextMenu;
namespace Controls {
class SkinViewControl;
}
}  // namespace Sonvia::UI

namespace Sonvia::UI::Panels {

// "My Echoverses": the Echoverses of the local library as a grid of
// thumbnails under a tool bar (collapse, View By), filtered by the library
// search. From it the user loads, plays, deletes, shares, e-mails and drags
// Echoverses onto songs; its "Echoverse" action group acts on the current
// Echoverse. It refills whenever the Echoverse manager adds, removes or
// saves one (also when told from another thread). GUI thread only.
class LocalSkinPanel : public BasePanel, public API::IMediaHost {
public:
    enum Id {
        GridId = 0,
        ToolBarId = 1,
        TitleId = 5,
        CollapseToolId = 6,
        ViewByToolId = 7,
        SetDefaultCommand = 8,
        ViewByName = 9,
        ViewByAuthor = 10,
        ViewByDate = 11,
        ViewByStreaming = 12,
    };

    explicit LocalSkinPanel(wxWindow* parent);
    ~LocalSkinPanel() override;

    void Initialize() override;
    void Close() override;

    // Refills the grid with the local Echoverses whose name or author
    // matches the filter ("*" and "?" wildcards, any letter case).
    void RefreshSkins(const wxString& filter, int unused = 0);

    // IMediaHost
    void GetSelection(std::vector<std::wstring>& out) override;
    void Execute(int command) override;
    bool Supports(int command) override;
    bool GetState(int command) override;

    // The "Echoverse" action group's commands, on the current Echoverse:
    // 3 "Upload", 4 "Email", 6 "View Profile", 8 "Set as Default". The group
    // itself outlives panels (menus keep it): it speaks for the live panel.
    void ExecuteAction(int id);

    void DeleteSkin(int index);
    void ShareSkin(int index);
    void EmailSkin(int index);
    void ShowAuthorProfile(int index);
    void ShowSkinProfile(int index);
    void PlaySkin(int index);
    // The address of an online page about one object: the setting's value,
    // "/S" and the text as one escaped path segment.
    static std::wstring ObjectPage(const wchar_t* settingKey, const wxString& text);

    Controls::SkinViewControl* GetGrid() const { return Grid; }
    const wxString& GetLastFilter() const { return Filter; }
    int GetRefreshCount() const { return RefreshCount; }
    bool IsCollapsed() const { return Collapsed != 0; }
    wxMenu& GetViewByMenu() { return ViewByMenu; }
    void ToggleCollapse();
    void ChooseViewBy(int id);

    SONVIA_RESERVED_SLOTS

private:
    class RefreshHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS
        LocalSkinPanel* mOwner = nullptr;
    };
    // The three handlers of the Echoverse manager's events, each a refill.
    using SkinManager_OnSaveHandler = RefreshHandler;
    using SkinManager_OnAddedHandler = RefreshHandler;
    using SkinManager_OnRemovedHandler = RefreshHandler;

    int CurrentIndex() const;
    bool LogIn();
    void OpenInHomeTask(const std::wstring& address);
    void BuildToolBar();

    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnToggleCollapse(wxCommandEvent& event);
    void OnViewBy(wxCommandEvent& event);
    void OnViewByChoice(wxCommandEvent& event);

    Controls::SkinViewControl* Grid = nullptr;
    UI::ContextMenu* Menu = nullptr;
    wxMenu ViewByMenu;
    int Collapsed = 0;
    bool Toggling = false;
    int SavedSash = 0;
    wxString Filter;
    int RefreshCount = 0;
    bool Subscribed = false;
    bool Registered = false;
    SkinManager_OnSaveHandler SaveHandler;
    SkinManager_OnAddedHandler AddedHandler;
    SkinManager_OnRemovedHandler RemovedHandler;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
