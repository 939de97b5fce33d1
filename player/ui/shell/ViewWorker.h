#pragma once

#include "helpers/WorkerThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Sonvia::UI::Panels {

// Runs a view's long work (a sort, a filter, a transfer) on a thread of its
// own, one piece at a time, and hands its end back to the GUI thread, so
// that the window stays responsive meanwhile.
//
// A request is prepared on the GUI thread only when it starts, so that it
// sees what the work before it left; a request made while work runs waits,
// and a later one replaces it. Stop sets the stop flag of the running work
// (a transfer under way ends soon), drops everything still to come and lets
// the threads go (Helpers::WorkerThread): it never waits for them, and the
// end of stopped work never runs. The owner calls it before it goes; the
// work may outlive the owner, so it holds what it uses itself and never
// touches the owner (the end, which runs on the GUI thread only while the
// worker lives, may). Work that throws is logged and its end still runs,
// with what the work left: a failed sort or scan never ends the program.
class ViewWorker {
public:
    struct Task {
        std::function<void()> work;  // worker thread
        std::function<void()> done;  // GUI thread, after work
    };
    // GUI thread, when the request starts; a Task without work is skipped.
    using Request = std::function<Task()>;

    // name: what the work is, for the log.
    explicit ViewWorker(std::wstring name);
    ~ViewWorker();
    ViewWorker(const ViewWorker&) = delete;
    ViewWorker& operator=(const ViewWorker&) = delete;

    void Start(Request request);
    // Drops what the work left behind (a large block of memory) on a thread
    // of its own, so that freeing it does not hold the GUI thread.
    void Release(std::shared_ptr<void> leftover);
    // Work running or waiting.
    bool IsBusy() const { return mRunning || mWaiting.has_value(); }
    // The flag Stop sets for the work started until then; work takes it
    // when its request is prepared.
    std::shared_ptr<const std::atomic<bool>> GetStopFlag() const { return mStop; }
    void Stop();

private:
    void Launch(Request request);
    void Finish(const std::function<void()>& done);

    Helpers::WorkerThread mThread;
    Helpers::WorkerThread mReleaser;
    bool mRunning = false;
    std::optional<Request> mWaiting;
    // Cleared by Stop (and the destructor): an end already posted then does
    // nothing. Read on the GUI thread only.
    std::shared_ptr<bool> mLive;
    std::shared_ptr<std::atomic<bool>> mStop;
};

}  // namespace Sonvia::UI::Panels
