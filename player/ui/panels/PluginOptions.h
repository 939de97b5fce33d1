#pragma once

#include "OptionsPanel.h"

#include "api/IEventHandler.h"

#include <memory>

class wxButton;
class wxListEvent;
class wxMouseEvent;
class wxSizeEvent;

namespace Sonvia::UI {
class ReachabilityNotice;
}
namespace Sonvia::UI::Controls {
class HyperTextCtrl;
class ListViewControl;
}  // namespace Sonvia::UI::Controls

namespace Sonvia::UI::Panels {

// The options dialog's "Plugins" page: the plug-ins the plug-in manager
// knows, with their name, status, description and version, and buttons to
// enable or disable, configure, uninstall and upgrade the selected one.
// Every action goes to the plug-in manager at once (which keeps the status
// in the options section "plugins"); OK and Cancel change nothing here.
class PluginOptions : public OptionsPanel {
public:
    enum {
        ID_LIST = 0,
        ID_ENABLE = 1,
        ID_SETTINGS = 2,
        ID_UNINSTALL = 3,
        ID_UPGRADE = 4,
        ID_MORE_PLUGINS = 5,
    };
    enum Column { IconColumn = 0, NameColumn = 1, StatusColumn = 2, DescriptionColumn = 3, VersionColumn = 4 };

    explicit PluginOptions(wxWindow* parent);
    ~PluginOptions() override;

    void CreateControls() override;
    wxString GetTitle() const override;
    wxBitmap GetIcon() const override;
    wxBitmap GetSmallIcon() const override;

    // The list again from the plug-in manager; no row selected afterwards.
    void RefreshList();
    // The buttons for the plug-in at that index (-1: none).
    void UpdateButtons(int index);
    // The first selected row, -1 when none.
    int GetSelectedIndex() const;

    Controls::ListViewControl* GetList() const { return mPluginList; }
    wxButton* GetEnableButton() const { return mEnableButton; }
    wxButton* GetSettingsButton() const { return mSettingsButton; }
    wxButton* GetUninstallButton() const { return mUninstallButton; }
    wxButton* GetUpgradeButton() const { return mUpgradeButton; }
    Controls::HyperTextCtrl* GetMorePluginsLink() const { return mMorePlugins; }

private:
    class OnPluginsUpdatedHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

        PluginOptions* mOwner = nullptr;
    };

    void OnEnableDisable(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnUninstall(wxCommandEvent& event);
    void OnUpgrade(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnColumnBeginDrag(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnGetMorePlugins(wxCommandEvent& event);
    void ShowRestartMessage();

    Controls::ListViewControl* mPluginList = nullptr;
    wxButton* mEnableButton = nullptr;
    wxButton* mSettingsButton = nullptr;
    wxButton* mUninstallButton = nullptr;
    wxButton* mUpgradeButton = nullptr;
    Controls::HyperTextCtrl* mMorePlugins = nullptr;
    OnPluginsUpdatedHandler mUpdatedHandler;
    bool mSubscribed = false;
    std::unique_ptr<ReachabilityNotice> mReachability;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
