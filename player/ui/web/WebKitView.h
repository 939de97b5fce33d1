#pragma once

#include <functional>
#include <string>

class wxWebView;
typedef struct _WebKitWebView WebKitWebView;

namespace Sonvia::UI::Controls {

// What the program sets up on every WebKit view beyond what the toolkit
// offers, and script evaluation apart from the toolkit's own.
class WebKitView {
public:
    struct Result {
        bool ok = false;         // the script ran without an exception
        bool undefined = false;  // and answered undefined
        std::string text;        // its answer as text (UTF-8)
    };
    using Done = std::function<void(const Result& result)>;

    // What a new wxWebView needs before its first page: no hand-over of the
    // opener's own view for new windows (the toolkit's handler for them
    // crashes WebKit), the program's user agent, when asked no scroll bars,
    // and a whole redraw when its window is exposed (RedrawOnExpose).
    static void Prepare(wxWebView* view, bool scrolling);

    // Without a compositor, a dialog or menu closing over the view leaves its
    // area to be drawn again; the whole view is then asked to draw, so it
    // never waits for its page's next frame to show again (X11 only).
    static void RedrawOnExpose(WebKitWebView* web);

    static WebKitWebView* Native(wxWebView* view);
    // WebKit's own user agent followed by " SONVIA <version>-Mac".
    static std::string ApplicationUserAgent(const std::string& engineAgent);

    // Runs the script on the page in a script world of its own (the page's
    // scripts cannot see or change what it uses) or, with an empty world
    // name, in the page's own world; `done` comes later on this thread.
    static void Evaluate(wxWebView* view, const std::string& script, const std::string& world, Done done);
};

}  // namespace Sonvia::UI::Controls
