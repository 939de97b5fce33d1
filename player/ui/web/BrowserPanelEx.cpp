/*
 * Creates the dialog panel's web view and passes the page's close and resize requests on to the
 * base panel.
 */
#include "BrowserPanelEx.h"

#include "BrowserControl.h"

namespace Sonvia::UI {

void BrowserPanelEx::CreateBrowser()
{
    // The scrolling flag is read at this moment; a later SetAllowScrolling leaves this control
    // unchanged.
    m_browser = new Controls::BrowserControl(GetBrowserParent(), this, m_url,
                                             m_allowScrolling ? Controls::BrowserControl::AllowScrolling : 0);
}

bool BrowserPanelEx::OnCloseRequested()
{
    return BrowserPanel::OnCloseRequested();
}

void BrowserPanelEx::OnResizeRequested(int width, int height)
{
    BrowserPanel::OnResizeRequested(width + 1, height);
    BrowserPanel::OnResizeRequested(width, height);
}

}  // namespace Sonvia::UI
