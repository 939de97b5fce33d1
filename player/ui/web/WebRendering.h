#pragma once

#include <vector>

namespace Sonvia::UI::Controls {

// How the web views draw their pages, decided once before the first one is
// made: where the machine has only a software GL renderer, or no GL at all,
// WebKit draws them without its compositor (as WEBKIT_DISABLE_COMPOSITING_MODE
// asks; that setting, when given, is left as it is). With a GPU nothing
// changes. GUI thread, the toolkit started, before the program's first
// thread: the switch is an environment variable, and setting one while
// another thread may read the environment is undefined. Asked later, it
// logs the fault and leaves the environment as it is.
class WebRendering {
public:
    static void Choose();

    // The ids of the program's own threads running besides the calling one:
    // those that bear the process's name, as a thread it starts does (the
    // toolkit's and the GL driver's threads name themselves), and were not
    // running when NoteLoadedThreads was called.
    static std::vector<long> ProgramThreadsBesidesThis();
    // Notes the threads running now (the web engine's library starts one as
    // it is loaded): not the program's. First thing in main, one thread.
    static void NoteLoadedThreads();
};

}  // namespace Sonvia::UI::Controls
