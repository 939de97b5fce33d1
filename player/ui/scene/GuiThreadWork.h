#pragma once

#include <functional>

namespace Sonvia::UI {

// Runs work that touches windows on the GUI thread: at once when called
// there, else through the core's event marshaller while the caller waits
// (the Echoverse manager's and the engine's unmarshalled events may come on
// other threads). As everywhere in the program, without a marshaller the
// work runs on the calling thread; once the program exits it does not run.
// An exception of work carried over from another thread is logged there,
// never passed back across threads.
class GuiThreadWork {
public:
    static void Run(const std::function<void()>& work);
};

}  // namespace Sonvia::UI
