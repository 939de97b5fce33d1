#pragma once

#include "api/IService.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Sonvia::Services {

// Base of the program's periodic background workers: one low-priority thread
// runs DoWork, sleeps for the interval (or until woken), and runs it again
// until stopped. A derived class supplies DoWork, GetName and the interval
// (SetInterval, before Start); an interval of 0 or less runs nothing.
//
// Stopping is cooperative and never kills the thread: Stop wakes a sleeping
// worker at once, and work that takes a while checks IsStopping() (a libcurl
// transfer returns IsStopping() ? 1 : 0 from its progress callback, so the
// transfer aborts). A worker that has not stopped within the stop timeout
// (5000 ms) is logged and left to finish; the next Start waits for it. The
// destructor waits at most the stop timeout too, then logs and abandons the
// worker, so exit never hangs on it; what the worker shares with the helper
// outlives the helper. A derived class calls Stop() in its own destructor, so
// that DoWork never runs on a half-destroyed object.
class ThreadHelper : public API::IService {
public:
    ThreadHelper();
    ~ThreadHelper() override;
    ThreadHelper(const ThreadHelper&) = delete;
    ThreadHelper& operator=(const ThreadHelper&) = delete;

    // Start and Stop.
    void Initialize() override;
    void Close() override;

    // Ends the worker of an earlier Start (waiting for it) and starts a new one.
    virtual void Start();
    // Asks the worker to end and waits for it, at most the stop timeout. Any
    // thread but the worker's own.
    virtual void Stop();

    // True from Stop until the next Start: work in progress should return.
    bool IsStopping() const { return !mShared->running.load(); }
    // Kernel id of the current worker thread; 0 before the first Start.
    int GetThreadId() const { return mThreadId.load(); }
    int GetInterval() const { return mShared->interval.load(); }

    SONVIA_RESERVED_SLOTS

protected:
    // Milliseconds between two runs of the work.
    void SetInterval(int milliseconds) { mShared->interval.store(milliseconds); }
    void SetStopTimeout(int milliseconds) { mStopTimeout = milliseconds; }
    // Held while DoWork runs: a derived class takes it to hand work over or
    // read results without overlapping a run.
    std::mutex& WorkMutex() { return mShared->workMutex; }
    // Wakes a sleeping worker, so the work runs again now.
    void Wake();

    // One run of the work, on the worker thread with WorkMutex held. An
    // exception that escapes is dropped; the next run follows after the interval.
    virtual void DoWork() = 0;
    // The worker thread's body.
    virtual int Entry();

private:
    // What the worker thread uses between runs of the work: it outlives the
    // helper, so a worker abandoned by the destructor never touches freed memory.
    struct Shared {
        std::mutex workMutex;
        // Guards the sleep between runs and the finished flag.
        std::mutex sleepMutex;
        std::condition_variable wakeCondition;
        std::condition_variable stoppedCondition;
        bool finished = true;
        bool wakeRequested = false;
        std::atomic<bool> running{false};
        std::atomic<int> interval{0};
    };

    void Join();
    // Waits at most the stop timeout for the worker to leave its loop.
    bool WaitUntilFinished();

    std::shared_ptr<Shared> mShared = std::make_shared<Shared>();
    std::atomic<int> mThreadId{0};
    std::wstring mName;  // for the log, taken at Start
    int mStopTimeout = 5000;
    std::thread mThread;
};

}  // namespace Sonvia::Services
