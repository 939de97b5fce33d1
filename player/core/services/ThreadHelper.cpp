#include "services/ThreadHelper.h"

#include "helpers/Utf8Text.h"
#include "services/LogManager.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

// Background work yields to everything else: nice 10 (the toolkit's
// priority 10 of 100).
constexpr int kWorkerNice = 10;

std::wstring NameOf(ThreadHelper& helper)
{
    const char* name = helper.GetName();
    return Helpers::FromUtf8(name != nullptr ? name : "worker");
}

}  // namespace

ThreadHelper::ThreadHelper() = default;

ThreadHelper::~ThreadHelper()
{
    mShared->running.store(false);
    Wake();
    if (!mThread.joinable())
        return;
    if (std::this_thread::get_id() == mThread.get_id()) {
        mThread.detach();
        return;
    }
    if (WaitUntilFinished()) {
        mThread.join();
        return;
    }
    // A worker stuck in its work must not hold the program's exit; it keeps
    // only the shared state alive from here on.
    LogManager::GetInstance()->LogError(mName + L": the worker did not stop within " + std::to_wstring(mStopTimeout) +
                                        L" ms; it is abandoned.");
    mThread.detach();
}

void ThreadHelper::Initialize()
{
    Start();
}

void ThreadHelper::Close()
{
    Stop();
}

void ThreadHelper::Start()
{
    if (mThread.joinable()) {
        Stop();
        Join();
    }
    mName = NameOf(*this);
    {
        std::lock_guard<std::mutex> guard(mShared->sleepMutex);
        mShared->finished = false;
        mShared->wakeRequested = false;
    }
    mShared->running.store(true);
    mThread = std::thread([this, shared = mShared] { Entry(); });
}

void ThreadHelper::Stop()
{
    if (std::this_thread::get_id() == mThread.get_id())
        return;
    mShared->running.store(false);
    Wake();
    if (!WaitUntilFinished()) {
        LogManager::GetInstance()->LogError(NameOf(*this) + L": the worker did not stop within " +
                                            std::to_wstring(mStopTimeout) + L" ms; it is left to finish its work.");
        return;
    }
    if (mThread.joinable())
        mThread.join();
}

bool ThreadHelper::WaitUntilFinished()
{
    Shared& shared = *mShared;
    std::unique_lock<std::mutex> lock(shared.sleepMutex);
    return shared.stoppedCondition.wait_for(lock, std::chrono::milliseconds(mStopTimeout),
                                            [&shared] { return shared.finished; });
}

void ThreadHelper::Wake()
{
    {
        std::lock_guard<std::mutex> guard(mShared->sleepMutex);
        mShared->wakeRequested = true;
    }
    mShared->wakeCondition.notify_all();
}

int ThreadHelper::Entry()
{
    // Held for the whole run: the helper may be gone when a long run returns.
    const std::shared_ptr<Shared> shared = mShared;
    const int id = static_cast<int>(syscall(SYS_gettid));
    mThreadId.store(id);
    setpriority(PRIO_PROCESS, static_cast<id_t>(id), kWorkerNice);

    while (shared->running.load() && shared->interval.load() > 0) {
        {
            std::lock_guard<std::mutex> work(shared->workMutex);
            try {
                DoWork();
            } catch (...) {
                // Dropped: the next run follows after the interval.
            }
        }
        std::unique_lock<std::mutex> lock(shared->sleepMutex);
        shared->wakeCondition.wait_for(lock, std::chrono::milliseconds(shared->interval.load()),
                                       [&shared] { return shared->wakeRequested || !shared->running.load(); });
        shared->wakeRequested = false;
    }

    std::lock_guard<std::mutex> guard(shared->sleepMutex);
    shared->finished = true;
    shared->stoppedCondition.notify_all();
    return 0;
}

void ThreadHelper::Join()
{
    if (mThread.joinable() && std::this_thread::get_id() != mThread.get_id())
        mThread.join();
}

}  // namespace Sonvia::Services
