#pragma once

#include <cstddef>
#include <functional>

namespace Sonvia::UI {

// Message boxes take turns: one is up at a time, none before the main
// window is up, none while the program closes. A message that cannot be
// shown when it is told waits here, in the order told, and the main window
// shows the waiting ones one by one when nothing of the program is open.
// The same gate holds back the main window's own work that may show a box
// (commands, paths to open, the start-up question). GUI thread only.
class BoxTurns {
public:
    // The start-up holds every box back while it builds the main window.
    static void HoldDuringStartup(bool hold);
    static bool IsHeld();

    // A box may go up now: nothing holds boxes back, no other box is up and
    // none is waiting before it.
    static bool CanShowNow();
    // `show` puts the box up (and returns once it was closed) when its turn
    // comes; dropped when the program closes first.
    static void Wait(std::function<void()> show);
    // Puts the oldest waiting box up when nothing of the program is open;
    // true when one was shown.
    static bool ShowNext();
    static std::size_t WaitingCount();
    // Forgets the waiting boxes (the program closes).
    static void Drop();

    // Nothing of the program is open, nothing waits and nothing holds boxes
    // back: work that may show a box can run.
    static bool IsFree();
};

}  // namespace Sonvia::UI
