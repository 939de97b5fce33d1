#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace Sonvia::Services {

// Hands work from other threads (the engine's, the Flash link's) to the GUI
// thread through the core's event marshaller, and lets the caller wait for it.
// Once closed it hands nothing more, and Close returns only when no caller
// waits any longer, so a service can shut down the threads that call it.
class GuiThreadRelay {
public:
    // Runs work on the GUI thread while the caller waits; on the calling thread
    // when no marshaller is registered. False when the work did not run: the
    // relay was closed (also while the call waited for its turn), the program
    // is exiting, or the marshaller dropped the call. An exception of the work passes to the caller.
    bool Run(const std::function<void()>& work);

    // On the GUI thread: from now on no work runs. Returns once every caller
    // has been let go; calls already handed to the marshaller are let through
    // with runPending, which runs the GUI thread's pending calls.
    void Close(const std::function<void()>& runPending);

    bool IsClosed() const;

private:
    mutable std::mutex mLock;
    std::condition_variable mIdle;
    bool mClosed = false;
    int mWaiting = 0;
};

}  // namespace Sonvia::Services
