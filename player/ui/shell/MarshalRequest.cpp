/*
 * Carries one handler call between two threads. The firing thread sleeps on a condition variable,
 * and a flag guarded by the mutex tells it when the call has ended.
 */
#include "MarshalRequest.h"

#include <chrono>

namespace Sonvia::UI {
namespace {

class ReleaseOnExit {
public:
    explicit ReleaseOnExit(MarshalRequest& request) : mRequest(request) {}
    ~ReleaseOnExit() { mRequest.Release(); }

private:
    MarshalRequest& mRequest;
};

}  // namespace

MarshalRequest::MarshalRequest(API::IEventHandler* handler, API::IEventArgs* args) : mHandler(handler), mArgs(args) {}

void MarshalRequest::Run()
{
    ReleaseOnExit release(*this);
    if (mHandler != nullptr)
        mHandler->Invoke(nullptr, mArgs);
}

void MarshalRequest::Release()
{
    // Notified under the lock: once the waiter sees the flag it may free this object.
    std::lock_guard<std::mutex> guard(mLock);
    mReleased = true;
    mDone.notify_all();
}

void MarshalRequest::Wait(const std::function<bool()>& giveUp, int pollMilliseconds)
{
    std::unique_lock<std::mutex> lock(mLock);
    // The flag is tested before sleeping, so a release that came before the wait is not missed.
    while (!mReleased) {
        if (mDone.wait_for(lock, std::chrono::milliseconds(pollMilliseconds), [this] { return mReleased; }))
            return;
        // Unlocked while giveUp runs, so that a Release meanwhile, even from giveUp itself, does
        // not block.
        lock.unlock();
        const bool gaveUp = giveUp && giveUp();
        lock.lock();
        if (gaveUp)
            return;
    }
}

}  // namespace Sonvia::UI
