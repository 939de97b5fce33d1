#pragma once

#include "BrowserPanel.h"

#include "api/INavigateable.h"

namespace Sonvia::UI::Panels::StandIns {

// Holds the place of the navigation panel (the browser with the found-music
// pane) until it is built: a browser panel whose page history is its web
// view's, telling the task bar whenever that history changes, and keeping
// the permission to show the music found on a page for the pane to come.
class NavigationPanel : public Panels::BrowserPanel, public API::INavigateable {
public:
    NavigationPanel(wxWindow* parent, const std::wstring& startAddress);

    void SetAllowsFoundMusic(bool allows) { mAllowsFoundMusic = allows; }
    bool AllowsFoundMusic() const { return mAllowsFoundMusic; }

    bool CanGoBack() override;
    bool CanGoForward() override;
    void GoBack() override;
    void GoForward() override;

    void OnCanGoBackChanged(bool canGoBack) override;
    void OnCanGoForwardChanged(bool canGoForward) override;

    SONVIA_RESERVED_SLOTS

private:
    bool mAllowsFoundMusic = false;
};

}  // namespace Sonvia::UI::Panels::StandIns
