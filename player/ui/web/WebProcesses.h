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

    // Ends the process of every web view there is, through WebKit, and
    // returns once the program has no web process left, a few seconds at
    // most. Any other (one WebKit is still starting, or one it keeps without
    // a view) is left to end by itself once the program has gone, and so is
    // the network process, which writes the cookies out first. From now on a
    // view's process that ends is not logged. Once; a later call does
    // nothing.
    static void EndAll();
};

}  // namespace Sonvia::UI::Controls
