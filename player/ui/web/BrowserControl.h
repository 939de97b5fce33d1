#pragma once

#include "NavigationGate.h"
#include "WebViewBackend.h"

#include "api/IEventHandler.h"
#include "events/SnEvent.h"

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::API {
class IBrowserSite;
}

namespace Sonvia::UI::Controls {

// The embedded web view of every browser panel and browser dialog. It turns
// the page's notifications (navigations about to start, load states, the
// page's requests for a new, closed or resized window, JavaScript boxes)
// into calls on the owning panel's IBrowserSite, and reads the page for the
// panels: its address, host and folder, absolute links, its shortcut icon
// and its links to media files.
//
// Which navigations the site decides: see NavigationGate; a frame inside the
// page is never one (the web view tells only the page's own). A page's new
// window opens in a browser dialog of its own (the new page cannot reach its
// opener). JavaScript boxes go to the status service's boxes. GUI thread only.
class BrowserControl : public wxPanel, private IWebViewSink {
public:
    // Bit of the flags: the page may scroll.
    static constexpr long AllowScrolling = 1;

    // Loads the start address at once unless it is empty.
    BrowserControl(wxWindow* parent, API::IBrowserSite* site, const std::wstring& startAddress, long flags);
    ~BrowserControl() override;

    // From Initialize to Close the control reacts to its page for the site.
    void Initialize();
    void Close();

    // By the address rule (escaped; no scheme: a file path, "~" for home);
    // text that is no address loads nothing.
    void LoadURL(const std::wstring& address);
    // An empty script is ignored; results and errors are not reported.
    void RunScript(const std::wstring& script);

    // The web view's address, else the one the last notification carried.
    std::wstring GetCurrentURL();
    std::wstring GetPageTitle();
    std::wstring GetCurrentHost();
    std::wstring GetCurrentFolder();
    std::wstring MakeAbsoluteURL(const std::wstring& link, bool unescaped);
    // Read from the page shown; the answer comes later (never when another
    // page came in meanwhile).
    void GetIconURL(std::function<void(const std::wstring& iconUrl)> done);
    void GetLinksByExtension(const std::vector<std::wstring>& extensions,
                             std::function<void(const std::vector<std::wstring>& links)> done);

    // Stops the load, then tells the site the navigation ended.
    void StopLoading();
    bool CanGoBack();
    bool CanGoForward();
    void GoBack();
    void GoForward();
    void Reload();

    // From now on the page's redirects and scripted loads and the program's
    // own loads reach the site as clicked links do.
    void SetNavigated() { mGate.SetNavigated(); }

    // Accepted; nothing to do on this platform.
    void Activate() {}
    void OnKeyDown(wxKeyEvent&) {}
    void SetPanelFlag(bool) {}
    void SetPaneFlag(bool) {}

    void OnWebKitEvent(API::IBase* sender, API::IEventArgs* args);

    WebViewBackend& GetBackend() { return *mBackend; }
    bool IsNewWindowPending() const { return mGate.NewWindowPending(); }

    // What makes the web view: WebKit unless a test puts a fake in its place
    // (null restores WebKit).
    static void SetBackendFactory(WebViewBackend::Factory factory);

    // Raised (for the GUI thread) for every navigation, state and window
    // notification, with WebKitEventArgs.
    SnEvent WebKitEvent;

private:
    class OnWebKitEventHandler : public API::IEventHandler {
    public:
        explicit OnWebKitEventHandler(BrowserControl* owner) : mOwner(owner) {}
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        BrowserControl* mOwner;
    };

    // IWebViewSink
    bool OnNavigation(int type, const std::wstring& url) override;
    void OnStateChanged(int state, const std::wstring& url) override;
    void OnWindowRequest(int kind, const std::wstring& url, int width, int height) override;
    void OnScriptDialog(ScriptDialog& dialog) override;

    void Raise(class WebKitEventArgs& args);
    void ReactToNavigation(class WebKitEventArgs& args);
    void ReactToState(class WebKitEventArgs& args);
    void ReactToWindowRequest(class WebKitEventArgs& args);
    void OpenNewWindow(const std::wstring& url);

    std::wstring mAddressCopy;
    API::IBrowserSite* mSite;
    Web::NavigationGate mGate;
    std::unique_ptr<WebViewBackend> mBackend;
    OnWebKitEventHandler mHandler;
};

// The value of the cookie the web views hold for the address under that
// name (any letter case); "" when there is none, for an empty address or
// name. Any thread.
std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name);

}  // namespace Sonvia::UI::Controls
