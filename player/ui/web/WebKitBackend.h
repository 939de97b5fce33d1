#pragma once

#include "MainFrameNavigations.h"
#include "WebViewBackend.h"

#include <memory>

class wxString;
class wxWebView;

namespace Sonvia::UI::Controls {

// The WebKit web view under a BrowserControl: a wxWebView, with the
// notifications the toolkit does not pass on taken from WebKit itself
// (navigation types, close, new-window and resize requests, script dialogs,
// load failures with their reasons). Only navigations of the main frame are
// told (see MainFrameNavigations). Page reads run in a script world of
// their own; an answer for a page that has gone since is dropped.
class WebKitBackend : public WebViewBackend {
public:
    // The view's window id, and the name of the world page reads run in.
    static constexpr int WindowId = 9999;
    static constexpr const char* ReaderWorld = "sonvia-page-reader";

    WebKitBackend(wxWindow* parent, bool scrolling);
    ~WebKitBackend() override;
    WebKitBackend(const WebKitBackend&) = delete;
    WebKitBackend& operator=(const WebKitBackend&) = delete;

    static std::unique_ptr<WebViewBackend> Create(wxWindow* parent, bool scrolling);

    wxWindow* GetWindow() override;
    void SetSink(IWebViewSink* sink) override { mSink = sink; }

    void Load(const std::string& url) override;
    void RunScript(const std::wstring& script) override;
    void ReadLinks(std::function<void(std::vector<std::wstring>)> done) override;
    void ReadHeadLinks(std::function<void(std::vector<std::pair<std::wstring, std::wstring>>)> done) override;

    std::wstring GetCurrentURL() override;
    std::wstring GetTitle() override;
    bool CanGoBack() override;
    bool CanGoForward() override;
    void GoBack() override;
    void GoForward() override;
    void Reload() override;
    void Stop() override;

    wxWebView* GetWebView() const { return mView; }

    // Called from WebKit's signals.
    struct Signals;
    void NavigationRefused();

private:
    void ReadStrings(const char* script, std::function<void(std::vector<std::wstring>)> done);
    // The blank page the view starts on, committed after a page the program
    // asked for was on its way.
    bool IsStartPage(const wxString& url) const;

    wxWebView* mView = nullptr;
    IWebViewSink* mSink = nullptr;
    // Only the page's own navigations reach the sink; its frames load in place.
    Web::MainFrameNavigations mFrames;
    // One per committed page: answers for an older page are dropped.
    std::shared_ptr<unsigned> mPageGeneration;
    // The page the program asked for last while none of its pages has been
    // shown yet; empty once one has (or the load was stopped).
    std::wstring mAsked;
};

}  // namespace Sonvia::UI::Controls
