/*
 * Delivers texts to callbacks from one worker thread, which the first add() starts. add() and
 * post() queue events under mMutex; run() takes them out and calls the matching syncs with the
 * lock released. The thread holds a reference to the object, so once it has started, the owner
 * must call stop(): dropping the pointer does not end it.
 */
#include "MetaSyncDispatcher.h"

#include "HandleTable.h"

namespace sonvia::bass {

namespace {

HSYNC nextSyncHandle()
{
    static std::atomic<uint32_t> counter{0};
    // The number stays within 1 to 0x3fffffff, so it never spills into the two kind bits above it.
    const uint32_t number = (counter.fetch_add(1) % 0x3fffffffu) + 1;
    return (static_cast<uint32_t>(HandleTable<MetaSyncDispatcher>::Sync) << 30) | number;
}

} // namespace

MetaSyncDispatcher::~MetaSyncDispatcher()
{
    stop();
}

HSYNC MetaSyncDispatcher::add(DWORD channel, SYNCPROC* proc, void* user)
{
    const HSYNC handle = nextSyncHandle();
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStopping)
        return 0;
    mSyncs.push_back({handle, channel, proc, user});
    if (!mThread.joinable())
        mThread = std::thread([self = shared_from_this()] { self->run(); });
    // Aimed at the new handle alone, so the other syncs do not get this text a second time.
    if (!mLatest.empty())
        queue({mLatest, handle});
    return handle;
}

void MetaSyncDispatcher::post(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLatest = text;
    if (!mSyncs.empty() && !mStopping)
        queue({text, 0});
}

std::string MetaSyncDispatcher::latest() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLatest;
}

// The caller must hold mMutex.
void MetaSyncDispatcher::queue(Event event)
{
    if (mEvents.size() >= kMaxQueued)
        mEvents.pop_front();
    mEvents.push_back(std::move(event));
    mWake.notify_one();
}

void MetaSyncDispatcher::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (true) {
        mWake.wait(lock, [&] { return mStopping || !mEvents.empty(); });
        if (mStopping)
            return;
        const Event event = std::move(mEvents.front());
        mEvents.pop_front();
        std::vector<Sync> targets;
        for (const Sync& sync : mSyncs) {
            if (event.only == 0 || event.only == sync.handle)
                targets.push_back(sync);
        }
        // Callbacks may call add() or post(), which take this mutex; targets is a copy because
        // mSyncs can grow meanwhile.
        lock.unlock();
        for (const Sync& sync : targets) {
            if (mStopping)
                break;
            sync.proc(sync.handle, sync.channel, reinterpret_cast<uintptr_t>(event.text.c_str()), sync.user);
        }
        lock.lock();
    }
}

void MetaSyncDispatcher::stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        mEvents.clear();
    }
    mWake.notify_all();
    std::lock_guard<std::mutex> stopLock(mStopMutex);
    // With mStopping set, add() no longer starts a thread, so mThread can be read without mMutex.
    if (!mThread.joinable())
        return;
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
}

} // namespace sonvia::bass
