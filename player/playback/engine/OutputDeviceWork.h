#pragma once

#include "engine/GuiThreadRelay.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Sonvia::Services {

// Listing the output devices and opening one wait on the sound system, which
// may take its time or never answer (the output module then gives up after
// its time limit, a few seconds). The engine service hands that work to this
// thread, one job after another, so the window never waits for it; a job
// reaches the GUI thread through RunOnGuiThread. Without an event marshaller
// (nothing runs a GUI thread) a job runs at once on the posting thread.
class OutputDeviceWork {
public:
    OutputDeviceWork() = default;
    ~OutputDeviceWork();
    OutputDeviceWork(const OutputDeviceWork&) = delete;
    OutputDeviceWork& operator=(const OutputDeviceWork&) = delete;

    // GUI thread: runs `job` after the jobs posted before; dropped once closed.
    void Post(std::function<void()> job);
    // For a job: runs `step` on the GUI thread while the job waits; false
    // when it did not run (closing).
    bool RunOnGuiThread(const std::function<void()>& step) { return mRelay.Run(step); }
    bool IsClosing() const;

    // GUI thread: drops the jobs not begun, lets a job waiting for the GUI
    // thread go on without it, and waits for the job under way to end, which
    // the output module's time limit bounds: the engine may go only then.
    // runPending runs the GUI thread's pending calls.
    void Close(const std::function<void()>& runPending);

private:
    void Serve();

    GuiThreadRelay mRelay;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    bool mClosing = false;
    std::thread mThread;
};

}  // namespace Sonvia::Services
