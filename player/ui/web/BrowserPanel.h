#pragma once

#include "BasePanel.h"
#include "IBrowserSite.h"

#include "ServiceReachability.h"
#include "api/IProgressCallback.h"

#include <wx/image.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Sonvia::UI {
class ReachabilityNotice;
}
namespace Sonvia::UI::Controls {
class BrowserControl;
}

namespace Sonvia::UI::Panels {

class ViewWorker;

// The base of every panel that shows web content: it owns one web view,
// decides what it shows (the requested page, or a local page while
// connecting, while the online service cannot be reached and after a load
// failed), answers the web view's notifications, filters its navigations
// (links that are program actions: Echoverses, command links, pictures and
// videos for the scene, media files) and finds small icons of web sites.
//
// Whether the service can be reached is read, never waited for: while the
// answer is not known yet the panel shows "connecting.html" and loads what
// was asked for once it is in (or its offline page); a panel showing its
// offline page loads what was asked for once the service is back. Either
// only while the page shown is still that local page. GUI thread only.
class BrowserPanel : public BasePanel, public API::IBrowserSite, public API::IProgressCallback {
public:
    static constexpr const wchar_t* ConnectingPage = L"connecting.html";
    static constexpr const wchar_t* NoConnectionPage = L"noconnection.html";
    static constexpr const wchar_t* ErrorPage = L"errorpage.html";

    // Makes no window of its own and loads nothing until Initialize.
    BrowserPanel(wxWindow* parent, const std::wstring& startUrl);
    ~BrowserPanel() override;

    // Makes the web view on the first page (see CreateBrowser) and starts
    // hearing it. Must come before anything that uses the web view.
    void Initialize() override;
    // Stops hearing the web view; the window stays (it gets the close event
    // every panel gets).
    void Close() override;

    virtual wxWindow* GetBrowserParent();
    // The web view on "connecting.html" (or the offline page), then the
    // start address when the service can be reached.
    virtual void CreateBrowser();
    virtual void Reload();
    virtual void SetCloseAllowed(bool allowed);
    virtual bool IsCloseAllowed();
    virtual void SetResizeAllowed(bool allowed);
    virtual bool IsResizeAllowed();
    // The task showing the panel was shown / hidden.
    virtual void Activate();
    virtual void Deactivate();
    // Loads the address unless it is shown already (same text, same login
    // state, no change of reachability). With filterNext false the next load
    // passes the navigation filter untouched.
    virtual void Navigate(const std::wstring& url, bool filterNext);
    // The site icon of the page shown (null image when there is none); the
    // answer comes later, an icon not cached yet after its download on a
    // thread of the panel's. A newer request replaces one still waiting for
    // its icon (that one is never answered), as do Close and the panel's end.
    virtual void GetPageIcon(std::function<void(const wxImage& icon)> done);
    // Offered a media link by the filter; true takes it (the load is cancelled).
    virtual bool HandleMediaLink(const std::wstring& url);
    // Whether pictures and movies linked from this (lower-case) host go into the scene.
    virtual bool IsMediaHost(const std::wstring& host);

    // IProgressCallback
    bool IsCancelled() override;
    void NotifyProgress(int percent) override;
    // Stops the load in progress.
    void Cancel() override;
    std::wstring GetProgressText() override;

    // IBrowserSite
    bool IsNavigationSite() override;
    void OnPageRequested() override;
    bool BeforeNavigate(std::wstring& url) override;
    void OnNavigationEnded(const std::wstring& title, const std::wstring& url) override;
    // Shows "errorpage.html" unless the address is a movie video (".flv").
    bool OnLoadFailed(const std::wstring& url) override;
    void OnLoadStarted() override;
    void OnLoadCompleted() override;
    // Closes the parent window when that is allowed.
    bool OnCloseRequested() override;
    // Resizes the parent window when that is allowed.
    void OnResizeRequested(int width, int height) override;
    void OnCanGoBackChanged(bool canGoBack) override;
    void OnCanGoForwardChanged(bool canGoForward) override;

    // The page shown while the online service cannot be reached.
    virtual std::wstring GetOfflinePageURL();

    // Loads the address, or "noconnection.html" while the service cannot be
    // reached (see above); then OnPageRequested.
    void LoadPage(const std::wstring& url);
    // The page shown is a local file.
    bool IsLocalPage();
    Controls::BrowserControl* GetBrowser() const { return m_browser; }
    const std::wstring& GetUrl() const { return m_url; }
    const std::vector<std::wstring>& GetMediaExtensions() const { return m_mediaExtensions; }

    // Whether the online service can be reached, as last found (false while
    // that is not known yet); never waits.
    static bool IsServiceReachable();
    static Net::ServiceReachability::State GetServiceState();
    // Tests put their own answer in place of the real one (null restores it).
    static void SetReachabilityCheck(std::function<Net::ServiceReachability::State()> check);
    // A thread of the panel's own for its task's documents from the web (the
    // search providers' list); Close stops it and ends what it fetches.
    ViewWorker& GetTaskWorker();
    // A local page of the application data folder, as a path.
    static std::wstring LocalPage(const std::wstring& name);

    SONVIA_RESERVED_SLOTS

protected:
    Controls::BrowserControl* m_browser = nullptr;
    std::wstring m_url;
    bool m_wasLoggedIn = false;
    bool m_allowScrolling = true;
    std::wstring m_blockedKeys = L"nN";
    bool m_closeAllowed = false;
    bool m_resizeAllowed = false;
    std::vector<std::wstring> m_mediaExtensions;
    bool m_filterArmed = true;

    // Loads the address when the service can be reached, else the offline
    // page, or "connecting.html" until that is known (see above).
    void LoadByReachability(const std::wstring& url, const std::wstring& offlinePage);

private:
    // A load that waits to learn whether the service can be reached.
    struct WaitingLoad {
        std::wstring shown;    // the local page shown meanwhile
        std::wstring offline;  // the page once the service is known to be away
        std::function<void()> load;
    };
    std::optional<WaitingLoad> m_waiting;
    // While a load waits.
    std::unique_ptr<ReachabilityNotice> m_reachabilityNotice;

    void Wait(WaitingLoad waiting);
    void StopWaiting();
    // GUI thread, after the answer changed.
    void OnReachabilityChanged();
    // The web view shows that page (a path, a file address or "about:blank").
    bool Shows(const std::wstring& page);

    // Downloads site icons not in the cache; one at a time.
    std::unique_ptr<ViewWorker> m_iconFetcher;
    // Set to end the download under way (a newer request, a close).
    std::shared_ptr<std::atomic<bool>> m_iconStop;
    unsigned m_iconRequest = 0;
    // The answer of the newest request whose icon is being fetched.
    std::function<void(const wxImage&)> m_iconDone;
    std::unique_ptr<ViewWorker> m_taskWorker;

    class FilterHost;

    // Downloads the icon into the cache file on the icon thread, then answers
    // with it unless a newer request came meanwhile.
    void FetchPageIcon(const std::wstring& address, const std::wstring& cache,
                       std::function<void(const wxImage&)> done);
    // Ends the icon download under way and forgets the requests waiting.
    void StopIconFetch();

    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
