#pragma once

// The GUI thread's marshaller for the window tests: the test's main thread
// (the toolkit's) runs the calls other threads post, one at a time and when
// the test says so.
#include "events/IEventMarshaller.h"
#include "events/MarshalledCall.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Sonvia::Testing {

class GuiQueue : public IEventMarshaller {
public:
    GuiQueue() : mGuiThread(std::this_thread::get_id()) {}
    ~GuiQueue() override { ReleaseAll(); }

    void Marshal(API::IEventHandler* handler, API::IEventArgs* args) override
    {
        if (std::this_thread::get_id() == mGuiThread) {
            handler->Invoke(nullptr, args);
            return;
        }
        MarshalledCall call(handler, args);
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mReleased)
                return;
            mQueue.push_back(&call);
            mPosted.notify_all();
        }
        call.Wait();
    }

    // Waits for a posted call and runs it; false when none came in time.
    bool RunNext(std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
    {
        MarshalledCall* call;
        {
            std::unique_lock<std::mutex> lock(mLock);
            if (!mPosted.wait_for(lock, limit, [this] { return !mQueue.empty(); }))
                return false;
            call = mQueue.front();
            mQueue.pop_front();
        }
        call->Run();
        return true;
    }

    // Waits until a call is posted, without running it.
    bool WaitForPosted(std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mPosted.wait_for(lock, limit, [this] { return !mQueue.empty(); });
    }

    int RunPending()
    {
        std::deque<MarshalledCall*> calls;
        {
            std::lock_guard<std::mutex> guard(mLock);
            calls.swap(mQueue);
        }
        for (MarshalledCall* call : calls)
            call->Run();
        return static_cast<int>(calls.size());
    }

    void ReleaseAll()
    {
        std::deque<MarshalledCall*> calls;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mReleased = true;
            calls.swap(mQueue);
        }
        for (MarshalledCall* call : calls)
            call->Cancel();
    }

private:
    std::mutex mLock;
    std::condition_variable mPosted;
    std::deque<MarshalledCall*> mQueue;
    std::thread::id mGuiThread;
    bool mReleased = false;
};

}  // namespace Sonvia::Testing
