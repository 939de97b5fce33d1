#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bass.h"

namespace sonvia::bass {

// The metadata syncs of one URL stream, called on a thread of their own so
// that a slow callback never holds up the download. Made with make_shared:
// the thread shares ownership, so stop() may come from a callback itself.
class MetaSyncDispatcher : public std::enable_shared_from_this<MetaSyncDispatcher> {
public:
    MetaSyncDispatcher() = default;
    ~MetaSyncDispatcher();

    MetaSyncDispatcher(const MetaSyncDispatcher&) = delete;
    MetaSyncDispatcher& operator=(const MetaSyncDispatcher&) = delete;

    // A sync set after metadata arrived is called with the latest at once, so
    // a title that came while the stream was buffering is not lost.
    HSYNC add(DWORD channel, SYNCPROC* proc, void* user);
    void post(const std::string& text);
    std::string latest() const;
    // Joins the thread: no callback runs after this returns, apart from the
    // one that called it (the thread then ends on its own).
    void stop();

private:
    // A listener that cannot keep up loses the oldest texts, not memory.
    static constexpr size_t kMaxQueued = 64;

    struct Sync {
        HSYNC handle;
        DWORD channel;
        SYNCPROC* proc;
        void* user;
    };
    struct Event {
        std::string text;
        HSYNC only; // 0: every sync
    };

    void queue(Event event);
    void run();

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::vector<Sync> mSyncs;
    std::deque<Event> mEvents;
    std::string mLatest;
    std::atomic<bool> mStopping{false};
    std::mutex mStopMutex;
    std::thread mThread;
};

} // namespace sonvia::bass
