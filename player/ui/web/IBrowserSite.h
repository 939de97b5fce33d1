#pragma once

#include "api/IBase.h"

#include <string>

namespace Sonvia::API {

// The page notifications a web view gives the panel that hosts it. Operations
// after IBase's, in this order.
class IBrowserSite : public IBase {
public:
    SONVIA_INTERFACE(IID_IBrowserSite, IBase)
    virtual bool IsNavigationSite() = 0;
    // Called by the panel itself after each page it requested.
    virtual void OnPageRequested() = 0;
    // True lets the load go on; the site may rewrite the address.
    virtual bool BeforeNavigate(std::wstring& url) = 0;
    virtual void OnNavigationEnded(const std::wstring& title, const std::wstring& url) = 0;
    virtual bool OnLoadFailed(const std::wstring& url) = 0;
    virtual void OnLoadStarted() = 0;
    virtual void OnLoadCompleted() = 0;
    virtual bool OnCloseRequested() = 0;
    virtual void OnResizeRequested(int width, int height) = 0;
    virtual void OnCanGoBackChanged(bool canGoBack) = 0;
    virtual void OnCanGoForwardChanged(bool canGoForward) = 0;
};

}  // namespace Sonvia::API
