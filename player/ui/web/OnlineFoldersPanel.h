#pragma once

#include "BrowserPanel.h"

namespace Sonvia::UI::Panels {

class NavigationPanel;

// The navigation panel's left pane: the online service's folders page (the
// user's bookmarks). It shows that page itself and hands every other page
// opened from it to its navigation panel, so the folders stay in view. A
// link of the page may ask for an image to import into the scene. GUI
// thread only.
class OnlineFoldersPanel : public BrowserPanel {
public:
    // Command 0: choose a local media folder to show in the owner.
    static constexpr int ChooseMediaFolderId = 0;

    explicit OnlineFoldersPanel(wxWindow* parent);

    void SetOwner(NavigationPanel* owner) { m_owner = owner; }
    NavigationPanel* GetOwner() const { return m_owner; }

    bool BeforeNavigate(std::wstring& url) override;
    // "about:blank".
    std::wstring GetOfflinePageURL() override;
    void OnChooseMediaFolder();

    SONVIA_RESERVED_SLOTS

private:
    void OnChooseMediaFolderCommand(wxCommandEvent& event);

    NavigationPanel* m_owner = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
