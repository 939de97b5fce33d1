#pragma once

#include "WebViewBackend.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Testing {

// A web view without WebKit for tests of the browser panels' logic: it
// records what the control asks of it, and the test plays the page (links
// followed, loads failing, window requests, script boxes). A load the
// program asks for goes through the same steps as in WebKit (navigation of
// type "other", then transferring and finished) unless autoLoad is off; a
// load asked for while the view is reporting waits until that is done, as
// WebKit's loads come later too.
class FakeWebView : public UI::Controls::WebViewBackend {
public:
    // While one lives, every BrowserControl made gets a FakeWebView.
    class Installed {
    public:
        Installed();
        ~Installed();
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
    };
    // The fakes alive, oldest first.
    static std::vector<FakeWebView*>& All();
    static FakeWebView* Last();

    FakeWebView();
    ~FakeWebView() override;

    wxWindow* GetWindow() override { return nullptr; }
    void SetSink(UI::Controls::IWebViewSink* sink) override { mSink = sink; }
    void Load(const std::string& url) override;
    void RunScript(const std::wstring& script) override { scripts.push_back(script); }
    void ReadLinks(std::function<void(std::vector<std::wstring>)> done) override { done(links); }
    void ReadHeadLinks(std::function<void(std::vector<std::pair<std::wstring, std::wstring>>)> done) override
    {
        done(headLinks);
    }
    std::wstring GetCurrentURL() override { return currentUrl; }
    std::wstring GetTitle() override { return title; }
    bool CanGoBack() override { return canGoBack; }
    bool CanGoForward() override { return canGoForward; }
    void GoBack() override { ++backSteps; }
    void GoForward() override { ++forwardSteps; }
    void Reload() override { ++reloads; }
    void Stop() override { ++stops; }

    // The page: true when the control let the navigation go on (it then
    // comes in and finishes).
    bool Navigate(int type, const std::wstring& url);
    void Fail(const std::wstring& url);
    void RequestWindow(int kind, const std::wstring& url, int width = 0, int height = 0);
    UI::Controls::ScriptDialog ShowScriptDialog(int kind, const std::wstring& message);

    // What the program loaded, escaped, in order.
    std::vector<std::string> loads;
    std::vector<std::wstring> scripts;
    // What the page holds.
    std::vector<std::wstring> links;
    std::vector<std::pair<std::wstring, std::wstring>> headLinks;
    std::wstring currentUrl;
    std::wstring title;
    bool canGoBack = false;
    bool canGoForward = false;
    bool autoLoad = true;
    int backSteps = 0;
    int forwardSteps = 0;
    int reloads = 0;
    int stops = 0;

private:
    void Drain();

    UI::Controls::IWebViewSink* mSink = nullptr;
    std::deque<std::string> mQueued;
    bool mReporting = false;
};

}  // namespace Sonvia::Testing
