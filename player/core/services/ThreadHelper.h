#pragma once

#include "api/IService.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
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
// (5000 ms) is logged and left to finish; the destructor and the next Start
// wait for it. A derived class calls Stop() in its own destructor, so that
// DoWork never runs on a half-destroyed object.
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
    bool IsStopping() const { return !mRunning.load(); }
    // Kernel id of the current worker thread; 0 before the first Start.
    int GetThreadId() const { return mThreadId.load(); }
    int GetInterval() const { return mInterval.load(); }

    SONVIA_RESERVED_SLOTS

protected:
    // Milliseconds between two runs of the work.
    void SetInterval(int milliseconds) { mInterval.store(milliseconds); }
    void SetStopTimeout(int milliseconds) { mStopTimeout = milliseconds; }
    // Held while DoWork runs: a derived class takes it to hand work over or
    // read results without overlapping a run.
    std::mutex& WorkMutex() { return mWorkMutex; }
    // Wakes a sleeping worker, so the work runs again now.
    void Wake();

    // One run of the work, on the worker thread with WorkMutex held. An
    // exception that escapes is dropped; the next run follows after the interval.
    virtual void DoWork() = 0;
    // The worker thread's body.
    virtual int Entry();

private:
    void Join();

    std::mutex mWorkMutex;
    // Guards the sleep between runs and the finished flag.
    std::mutex mSleepMutex;
    std::condition_variable mWakeCondition;
    std::condition_variable mStoppedCondition;
    bool mFinished = true;
    bool mWakeRequested = false;
    std::atomic<bool> mRunning{false};
    std::atomic<int> mInterval{0};
    std::atomic<int> mThreadId{0};
    int mStopTimeout = 5000;
    std::thread mThread;
};

}  // namespace Sonvia::Services
