#pragma once

#include <wx/event.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace Sonvia::UI::Panels {

// Runs a view's long work (a sort, a filter) on a thread of its own, one
// piece at a time, and hands its end back to the GUI thread through the
// owner's event queue, so that the window stays responsive meanwhile.
//
// A request is prepared on the GUI thread only when it starts, so that it
// sees what the work before it left; a request made while work runs waits,
// and a later one replaces it. Stop sets the stop flag of the running work
// (a transfer under way ends at once), waits for it and drops everything
// still to come (and waits for a release under way); the owner calls it
// before it goes. Work that throws is logged and its end still runs, with
// what the work left: a failed sort or scan never ends the program.
class ViewWorker {
public:
    struct Task {
        std::function<void()> work;  // worker thread
        std::function<void()> done;  // GUI thread, after work
    };
    // GUI thread, when the request starts; a Task without work is skipped.
    using Request = std::function<Task()>;

    explicit ViewWorker(wxEvtHandler* owner);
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

    wxEvtHandler* mOwner;
    std::thread mThread;
    std::thread mReleaser;
    bool mRunning = false;
    std::optional<Request> mWaiting;
    // Cleared by Stop: an end already queued then does nothing.
    std::shared_ptr<std::atomic<bool>> mLive;
    std::shared_ptr<std::atomic<bool>> mStop;
};

}  // namespace Sonvia::UI::Panels
