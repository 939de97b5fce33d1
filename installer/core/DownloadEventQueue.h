#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "DownloadEvent.h"

namespace sonvia::installer {

// Carries download reports from worker threads to the view's thread, which
// takes them in order. A front end sets a wake handler that schedules the
// draining on its own thread; tests wait and drain themselves.
class DownloadEventQueue {
public:
    void Push(DownloadEvent event);
    std::vector<DownloadEvent> TakeAll();
    // True once an event is waiting; false when `limit` passes first.
    bool WaitForEvent(std::chrono::milliseconds limit);

    // Called on the pushing thread when an event arrives in an empty queue,
    // under the queue's lock:
    // once the handler is replaced, the old one is never called again.
    void SetWakeHandler(std::function<void()> wake);

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::deque<DownloadEvent> mEvents;
    std::function<void()> mWake;
};

} // namespace sonvia::installer
