#pragma once

#include <functional>

namespace Sonvia::UI {

// Hands work to the GUI thread from any thread through the application
// object, which outlives every window: what a thread a window let go of
// posts never goes through that window (the work checks on the GUI thread
// whether what it is for still lives). From Close on, when the program
// begins to end, nothing more is posted, so a thread still running then
// never meets an application object that is gone.
class GuiThreadPost {
public:
    // False when the work was not posted (closed, or no application object).
    static bool Post(std::function<void()> work);
    static void Close();
};

}  // namespace Sonvia::UI
