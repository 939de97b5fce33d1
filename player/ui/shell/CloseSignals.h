#pragma once

#include <functional>

namespace Sonvia::UI {

// SIGTERM and SIGINT become a call on the GUI thread (the program closes its
// main window the normal way, a close nothing may refuse). The handler only raises a flag; a timer of
// the GUI thread looks at it ten times a second, which also works while a
// modal box runs its own loop. A second signal that comes before the GUI
// thread took the first means the program is stuck: that signal then takes
// its default action and ends it.
class CloseSignals {
public:
    // GUI thread, once the toolkit runs.
    static void Install(std::function<void()> onSignal);
    // Restores the default actions.
    static void Remove();
    // Readable from a signal's arrival until the GUI thread takes it (-1
    // when not installed): a wait outside the event loop (a later start
    // handing its arguments over) ends on it.
    static int PendingDescriptor();
};

}  // namespace Sonvia::UI
