#pragma once

#include "api/IService.h"
#include "helpers/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace Sonvia::Services {

// Base of the program's periodic background workers: one low-priority thread
// runs a pass of the work, sleeps for the interval (or until woken), and runs
// it again until stopped. A derived class supplies the pass (MakeWork),
// GetName and the interval (SetInterval, before Start); an interval of 0 or
// less runs nothing.
//
// Stopping is cooperative, never kills the thread and never waits for it:
// Stop wakes a sleeping worker at once and lets the thread go
// (Helpers::WorkerThread), and a pass that takes a while (a transfer) looks
// at the stop flag it is given (a libcurl transfer aborts through it). The
// thread may thus outlive the helper: it uses only what the pass holds
// itself and the state it shares with the helper, never the helper.
class ThreadHelper : public API::IService {
public:
    // One pass of the work; `stopping` is set from Stop on.
    using Work = std::function<void(const std::atomic<bool>& stopping)>;

    ThreadHelper();
    ~ThreadHelper() override;
    ThreadHelper(const ThreadHelper&) = delete;
    ThreadHelper& operator=(const ThreadHelper&) = delete;

    // Start and Stop.
    void Initialize() override;
    void Close() override;

    // Lets the worker of an earlier Start go (stopped) and starts a new one.
    virtual void Start();
    // Tells the worker to end and lets it go; returns at once. Any thread but
    // the worker's own.
    virtual void Stop();

    // True from Stop until the next Start.
    bool IsStopping() const { return mShared->stopping.load(); }
    // Kernel id of the current worker thread; 0 before it runs.
    int GetThreadId() const { return mShared->threadId.load(); }
    int GetInterval() const { return mShared->interval.load(); }

    SONVIA_RESERVED_SLOTS

protected:
    // Milliseconds between two runs of the work.
    void SetInterval(int milliseconds) { mShared->interval.store(milliseconds); }
    // Wakes a sleeping worker, so the work runs again now.
    void Wake();

    // The pass, made on the calling thread at each Start. It runs on the
    // worker thread and must not touch the helper: it holds (shares) what it
    // needs. An exception that escapes a pass is dropped; the next pass
    // follows after the interval.
    virtual Work MakeWork() = 0;

private:
    // What the worker thread uses between passes; one per Start, so that a
    // worker let go is never woken for another's passes.
    struct Shared {
        std::mutex sleepMutex;
        std::condition_variable wakeCondition;
        bool wakeRequested = false;
        std::atomic<bool> stopping{true};
        std::atomic<int> interval{0};
        std::atomic<int> threadId{0};
    };

    static void Entry(Shared& shared, const Work& work);

    std::shared_ptr<Shared> mShared = std::make_shared<Shared>();
    std::unique_ptr<Helpers::WorkerThread> mThread;
};

}  // namespace Sonvia::Services
