#pragma once

namespace Sonvia::UI::Controls {

// How the web views draw their pages, decided once before the first one is
// made: where the machine has only a software GL renderer, or no GL at all,
// WebKit draws them without its compositor (as WEBKIT_DISABLE_COMPOSITING_MODE
// asks; that setting, when given, is left as it is). With a GPU nothing
// changes. GUI thread, the toolkit started, before the program's threads.
class WebRendering {
public:
    static void Choose();
};

}  // namespace Sonvia::UI::Controls
