#pragma once

#include "events/IEventMarshaller.h"
#include "events/MarshalledCall.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Sonvia::Helpers {

// A marshaller without a window system: the thread that owns it plays the GUI
// thread and runs the calls that other threads post. For headless programs and
// for tests of services that fire marshalled events.
class QueuedEventMarshaller : public IEventMarshaller {
public:
    // The constructing thread is the GUI thread until BindToCurrentThread.
    QueuedEventMarshaller();
    // Shuts down first.
    ~QueuedEventMarshaller() override;

    void Marshal(API::IEventHandler* handler, API::IEventArgs* args) override;

    void BindToCurrentThread();
    // On the GUI thread: runs the calls posted so far; returns how many ran.
    int RunPending();
    // On the GUI thread: waits for a call and runs it; false once shut down.
    bool RunOne();
    // On the GUI thread: runs calls as they come until Shutdown.
    void RunUntilShutdown();
    // Waits until a call is posted (true) or the marshaller is shut down (false).
    bool WaitForCall();
    // Any thread: waiting calls are released without running, and later Marshal
    // calls from other threads deliver nothing.
    void Shutdown();

private:
    std::mutex mLock;
    std::condition_variable mPosted;
    std::deque<MarshalledCall*> mQueue;
    std::thread::id mGuiThread;
    bool mShutDown = false;
};

}  // namespace Sonvia::Helpers
