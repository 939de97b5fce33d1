#pragma once

#include "engine/GuiThreadRelay.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Sonvia::Services {

// Work that must not hold the GUI thread (the playlist manager's imports, the
// synchronisation service's fetches from the web): jobs run one after the
// other on a thread of the queue's own, each ending with a step on the GUI
// thread while the worker waits, so that the jobs end in the order they were
// posted. Without an event marshaller (nothing plays the GUI thread) a job
// runs whole at once on the posting thread.
//
// Post, Then, IsBusy and Close belong to the GUI thread; IsClosing and
// RunOnGuiThread to the jobs' work.
class ListImportQueue {
public:
    // runPending runs the GUI thread's pending calls; Close needs it to let a
    // waiting job go.
    explicit ListImportQueue(std::function<void()> runPending);
    ~ListImportQueue();
    ListImportQueue(const ListImportQueue&) = delete;
    ListImportQueue& operator=(const ListImportQueue&) = delete;

    // `work` (may be empty) runs on the queue's thread after the jobs posted
    // before; `finish` then on the GUI thread. Dropped once closing. A job
    // that waits for a server is posted as not holding: the opens that
    // follow (Then) do not wait for it.
    enum class Order { Holding, NotHolding };
    void Post(std::function<void()> work, std::function<void()> finish, Order order = Order::Holding);
    // `finish` at once when no holding job is under way, else as a job without work.
    void Then(std::function<void()> finish);
    // A job was posted whose finish has not run yet.
    bool IsBusy() const { return mUnfinished > 0; }

    // The work's way to the GUI thread: runs `step` there while the work
    // waits; false when it did not run (the queue is closing).
    bool RunOnGuiThread(const std::function<void()>& step);
    // True once Close began: work stops at its next chance.
    bool IsClosing() const;
    // Set once Close began, for transfers that watch a flag.
    const std::atomic<bool>* GetStopFlag() const { return &mStop; }

    // No more jobs: the running one is told to stop, the queued ones are
    // dropped with their finish, and the thread ends before this returns.
    void Close();

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> finish;
    };

    void Serve();
    void RunJob(Job& job);

    std::function<void()> mRunPending;
    GuiThreadRelay mRelay;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::deque<Job> mJobs;
    bool mClosing = false;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    // GUI thread only.
    int mUnfinished = 0;
    int mUnfinishedHolding = 0;
};

}  // namespace Sonvia::Services
