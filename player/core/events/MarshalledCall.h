#pragma once

#include "api/IEventArgs.h"
#include "api/IEventHandler.h"

#include <condition_variable>
#include <mutex>

namespace Sonvia {

// One handler call handed from a firing thread to the GUI thread, for
// marshaller implementations: the firing thread builds it on its stack, posts
// it and waits; the GUI thread runs it (or cancels it when it will never run).
// The waiting thread is released whatever happens on the GUI thread.
class MarshalledCall {
public:
    MarshalledCall(API::IEventHandler* handler, API::IEventArgs* args);
    MarshalledCall(const MarshalledCall&) = delete;
    MarshalledCall& operator=(const MarshalledCall&) = delete;

    // On the GUI thread: invokes the handler (not while the program is exiting),
    // logs whatever it throws, then releases the waiting thread. The object must
    // not be touched afterwards: the firing thread may already have freed it.
    void Run();
    // Releases the waiting thread without invoking the handler.
    void Cancel();
    // On the firing thread: blocks until Run or Cancel.
    void Wait();

private:
    void Release();

    API::IEventHandler* mHandler;
    API::IEventArgs* mArgs;
    std::mutex mLock;
    std::condition_variable mDone;
    bool mReleased = false;
};

}  // namespace Sonvia
