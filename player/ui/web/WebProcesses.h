#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace Sonvia::UI::Controls {

// The web engine's processes of the program's web views. Each view is
// followed from its making (a process of it that ends by itself is logged),
// and the program's end ends them all: left alone, a web process notices the
// closed connection by itself and has WebKit's own 10 s for it, which one
// still busy drawing its page can miss; it then aborts and leaves a core.
// GUI thread.
class WebProcesses {
public:
    // Every web view the program makes, as soon as it exists.
    static void Follow(WebKitWebView* view);

    // Ends the process of every web view there is, through WebKit, and then
    // any other web process of the program (one whose view went just before,
    // or one WebKit keeps without a view), and returns once they have gone:
    // a few seconds at most. The network process is left to end by itself
    // once the program has gone: it writes the cookies out first. From now
    // on a view's process that ends is not logged. Safe to call again.
    static void EndAll();
};

}  // namespace Sonvia::UI::Controls
