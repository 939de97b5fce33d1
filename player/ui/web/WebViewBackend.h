#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxWindow;

namespace Sonvia::UI::Controls {

// A JavaScript alert (1), confirm (2) or prompt (4) of the page; the
// handler fills in the answer.
struct ScriptDialog {
    int kind = 0;
    std::wstring message;
    std::wstring defaultText;
    bool confirmed = false;
    std::wstring text;
};

// What a web view tells its control, all on the GUI thread and while the
// view waits for the answer.
class IWebViewSink {
public:
    virtual ~IWebViewSink() = default;
    // A navigation of the page (never of a frame inside it) of the given
    // type (NavigationGate::Type) is about to start or, held until WebKit
    // told whose it is, to be shown; false cancels it.
    virtual bool OnNavigation(int type, const std::wstring& url) = 0;
    // 8: the page is coming in (committed), 16: finished, 32: failed.
    virtual void OnStateChanged(int state, const std::wstring& url) = 0;
    // 1: close the window, 2: open the address elsewhere, 4: open a new
    // window on the address, 8: resize the window to width x height.
    virtual void OnWindowRequest(int kind, const std::wstring& url, int width, int height) = 0;
    virtual void OnScriptDialog(ScriptDialog& dialog) = 0;
};

// The web engine under a BrowserControl: WebKit in the program, a
// recording fake in tests of the pages' logic.
class WebViewBackend {
public:
    using Factory = std::function<std::unique_ptr<WebViewBackend>(wxWindow* parent, bool scrolling)>;

    virtual ~WebViewBackend() = default;

    // The window that shows the page; null when there is none.
    virtual wxWindow* GetWindow() = 0;
    virtual void SetSink(IWebViewSink* sink) = 0;

    // An escaped address (AddressRule) into the main frame.
    virtual void Load(const std::string& url) = 0;
    // Runs the script in the page; the result is not used.
    virtual void RunScript(const std::wstring& script) = 0;
    // The href attribute of every element that has one, in document order /
    // the rel and href of every link of the page's head. The answer comes
    // later on the GUI thread; it never comes when another page was loaded
    // meanwhile.
    virtual void ReadLinks(std::function<void(std::vector<std::wstring>)> done) = 0;
    virtual void ReadHeadLinks(std::function<void(std::vector<std::pair<std::wstring, std::wstring>>)> done) = 0;

    virtual std::wstring GetCurrentURL() = 0;
    virtual std::wstring GetTitle() = 0;
    virtual bool CanGoBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
};

}  // namespace Sonvia::UI::Controls
