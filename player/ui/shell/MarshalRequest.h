#pragma once

#include "api/IEventArgs.h"
#include "api/IEventHandler.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace Sonvia::UI {

// One handler call carried from a firing thread to the GUI thread. It lives
// on the firing thread's stack; the firing thread waits in Wait until the GUI
// thread has run it (Run) or it was given up (Release).
class MarshalRequest {
public:
    MarshalRequest(API::IEventHandler* handler, API::IEventArgs* args);
    MarshalRequest(const MarshalRequest&) = delete;
    MarshalRequest& operator=(const MarshalRequest&) = delete;

    // GUI thread: invokes the handler with a null sender, then releases the
    // waiting thread, also when the handler throws (the exception goes on to
    // the caller). The request must not be touched afterwards.
    void Run();
    // Releases the waiting thread without running the handler.
    void Release();
    // Firing thread: blocks until released. Every `pollMilliseconds` it asks
    // `giveUp`; when that answers true the wait ends at once (the caller has
    // made sure the GUI thread will not run the request any more).
    void Wait(const std::function<bool()>& giveUp, int pollMilliseconds = 50);

private:
    API::IEventHandler* mHandler;
    API::IEventArgs* mArgs;
    std::mutex mLock;
    std::condition_variable mDone;
    bool mReleased = false;
};

}  // namespace Sonvia::UI
