#include "DownloadEventQueue.h"

#include <utility>

namespace sonvia::installer {

void DownloadEventQueue::Push(DownloadEvent event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Draining takes everything, so only a push into an empty queue needs
    // to wake the view's thread.
    const bool wasEmpty = mEvents.empty();
    // Data pieces not yet taken add up to one report, so a fast download
    // cannot flood the view's thread.
    if (event.kind == DownloadEvent::Kind::Data && !mEvents.empty() &&
        mEvents.back().kind == DownloadEvent::Kind::Data && mEvents.back().download == event.download) {
        mEvents.back().length += event.length;
    } else {
        mEvents.push_back(std::move(event));
    }
    mArrived.notify_all();
    if (wasEmpty && mWake)
        mWake();
}

std::vector<DownloadEvent> DownloadEventQueue::TakeAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<DownloadEvent> events(std::make_move_iterator(mEvents.begin()),
                                      std::make_move_iterator(mEvents.end()));
    mEvents.clear();
    return events;
}

bool DownloadEventQueue::WaitForEvent(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mArrived.wait_for(lock, limit, [this] { return !mEvents.empty(); });
}

void DownloadEventQueue::SetWakeHandler(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWake = std::move(wake);
}

} // namespace sonvia::installer
