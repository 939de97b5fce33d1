/*
 * Passes handler calls from other threads to one GUI thread through a queue of pointers to calls
 * on the posters' stacks. One mutex guards the queue, the thread id and the shutdown flag, and
 * handlers run with it released.
 */
#include "events/QueuedEventMarshaller.h"

namespace Sonvia::Helpers {

QueuedEventMarshaller::QueuedEventMarshaller() : mGuiThread(std::this_thread::get_id()) {}

QueuedEventMarshaller::~QueuedEventMarshaller()
{
    Shutdown();
}

void QueuedEventMarshaller::Marshal(API::IEventHandler* handler, API::IEventArgs* args)
{
    bool onGuiThread;
    {
        std::lock_guard<std::mutex> guard(mLock);
        onGuiThread = std::this_thread::get_id() == mGuiThread;
    }
    if (onGuiThread) {
        // A direct call, and its exception is the caller's.
        handler->Invoke(nullptr, args);
        return;
    }
    // The queue gets only this object's address, so the function may not return before Wait does.
    MarshalledCall call(handler, args);
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Tested under the lock that Shutdown takes: a call is either dropped here or queued in
        // time for Shutdown to cancel it, so Wait cannot block forever.
        if (mShutDown)
            return;
        mQueue.push_back(&call);
        mPosted.notify_all();
    }
    call.Wait();
}

void QueuedEventMarshaller::BindToCurrentThread()
{
    std::lock_guard<std::mutex> guard(mLock);
    mGuiThread = std::this_thread::get_id();
}

int QueuedEventMarshaller::RunPending()
{
    std::deque<MarshalledCall*> calls;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Calls posted while these run stay in mQueue for the next round.
        calls.swap(mQueue);
    }
    for (MarshalledCall* call : calls)
        call->Run();
    return static_cast<int>(calls.size());
}

bool QueuedEventMarshaller::RunOne()
{
    MarshalledCall* call;
    {
        std::unique_lock<std::mutex> lock(mLock);
        mPosted.wait(lock, [this] { return mShutDown || !mQueue.empty(); });
        // Shutdown wins over calls still queued.
        if (mShutDown)
            return false;
        call = mQueue.front();
        mQueue.pop_front();
    }
    call->Run();
    return true;
}

void QueuedEventMarshaller::RunUntilShutdown()
{
    while (RunOne()) {
    }
}

bool QueuedEventMarshaller::WaitForCall()
{
    std::unique_lock<std::mutex> lock(mLock);
    mPosted.wait(lock, [this] { return mShutDown || !mQueue.empty(); });
    return !mShutDown;
}

void QueuedEventMarshaller::Shutdown()
{
    std::deque<MarshalledCall*> abandoned;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mShutDown = true;
        abandoned.swap(mQueue);
        mPosted.notify_all();
    }
    for (MarshalledCall* call : abandoned)
        call->Cancel();
}

}  // namespace Sonvia::Helpers
