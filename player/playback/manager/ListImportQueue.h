#pragma once

#include "engine/GuiThreadRelay.h"
#include "helpers/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Sonvia::Services {

// Work that must not hold the GUI thread (the playlist manager's imports, the
// synchronisation service's fetches from the web): jobs run one after the
// other on a thread of the queue's own, each ending with a step on the GUI
// thread while the worker waits, so that the jobs end in the order they were
// posted. Without an event marshaller (nothing plays the GUI thread) a job
// runs whole at once on the posting thread.
//
// Post, Then, IsBusy and Close belong to the GUI thread; IsClosing,
// RunOnGuiThread and GetStopFlag to the jobs' work, which reaches them
// through the queue's Link: Close lets the thread go, and the work under way
// may outlive the queue and its owner.
class ListImportQueue {
public:
    // What the jobs' work uses of the queue; it lives as long as its thread.
    class Link {
    public:
        // The work's way to the GUI thread: runs `step` there while the work
        // waits; false when it did not run (the queue is closing).
        bool RunOnGuiThread(const std::function<void()>& step) { return relay.Run(step); }
        // True once Close began: work stops at its next chance.
        bool IsClosing() const;
        // Set once Close began, for transfers that watch a flag.
        const std::atomic<bool>* GetStopFlag() const { return &stop; }

    private:
        friend class ListImportQueue;
        struct Job {
            std::function<void()> work;
            std::function<void()> finish;
        };
        GuiThreadRelay relay;
        mutable std::mutex lock;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool closing = false;
        std::atomic<bool> stop{false};
    };

    // runPending runs the GUI thread's pending calls; Close needs it to let a
    // waiting job go. name: what the jobs are, for the log.
    ListImportQueue(std::function<void()> runPending, std::wstring name);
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

    // For work: what it holds in place of the queue.
    std::shared_ptr<Link> GetLink() const { return mLink; }
    bool RunOnGuiThread(const std::function<void()>& step) { return mLink->RunOnGuiThread(step); }
    bool IsClosing() const { return mLink->IsClosing(); }
    const std::atomic<bool>* GetStopFlag() const { return mLink->GetStopFlag(); }

    // No more jobs: the running one is told to stop, the queued ones are
    // dropped with their finish, and the thread is let go (nothing waits for
    // it; no finish runs after this).
    void Close();

private:
    static void Serve(Link& link);
    static void RunJob(Link& link, Link::Job& job);

    std::function<void()> mRunPending;
    std::shared_ptr<Link> mLink = std::make_shared<Link>();
    Helpers::WorkerThread mThread;
    // GUI thread only.
    int mUnfinished = 0;
    int mUnfinishedHolding = 0;
};

}  // namespace Sonvia::Services
