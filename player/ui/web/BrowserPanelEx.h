#pragma once

#include "BrowserPanel.h"

namespace Sonvia::UI {

// The browser panel of a browser dialog: the start page loads at once (no
// connecting page, no reachability check first), and the page's close and
// resize requests act on the dialog when the dialog allows them. A failed
// load shows the error page, as in every browser panel.
class BrowserPanelEx : public Panels::BrowserPanel {
public:
    using BrowserPanel::BrowserPanel;

    void CreateBrowser() override;
    bool OnCloseRequested() override;
    // Resized twice, one pixel wider first, so the dialog lays itself out
    // even when the size asked for is the size it has.
    void OnResizeRequested(int width, int height) override;

    // The dialog clears it before Initialize.
    void SetAllowScrolling(bool allow) { m_allowScrolling = allow; }
};

}  // namespace Sonvia::UI
