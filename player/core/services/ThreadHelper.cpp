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
    mRunning.store(false);
    {
        std::lock_guard<std::mutex> guard(mSleepMutex);
        mWakeRequested = true;
    }
    mWakeCondition.notify_all();
    Join();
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
    {
        std::lock_guard<std::mutex> guard(mSleepMutex);
        mFinished = false;
        mWakeRequested = false;
    }
    mRunning.store(true);
    mThread = std::thread([this] { Entry(); });
}

void ThreadHelper::Stop()
{
    if (std::this_thread::get_id() == mThread.get_id())
        return;
    mRunning.store(false);
    std::unique_lock<std::mutex> lock(mSleepMutex);
    mWakeRequested = true;
    mWakeCondition.notify_all();
    const bool finished = mStoppedCondition.wait_for(lock, std::chrono::milliseconds(mStopTimeout), [this] { return mFinished; });
    lock.unlock();
    if (!finished) {
        LogManager::GetInstance()->LogError(NameOf(*this) + L": the worker did not stop within " +
                                            std::to_wstring(mStopTimeout) + L" ms; it is left to finish its work.");
        return;
    }
    if (mThread.joinable())
        mThread.join();
}

void ThreadHelper::Wake()
{
    {
        std::lock_guard<std::mutex> guard(mSleepMutex);
        mWakeRequested = true;
    }
    mWakeCondition.notify_all();
}

int ThreadHelper::Entry()
{
    const int id = static_cast<int>(syscall(SYS_gettid));
    mThreadId.store(id);
    setpriority(PRIO_PROCESS, static_cast<id_t>(id), kWorkerNice);

    while (mRunning.load() && mInterval.load() > 0) {
        {
            std::lock_guard<std::mutex> work(mWorkMutex);
            try {
                DoWork();
            } catch (...) {
                // Dropped: the next run follows after the interval.
            }
        }
        std::unique_lock<std::mutex> lock(mSleepMutex);
        mWakeCondition.wait_for(lock, std::chrono::milliseconds(mInterval.load()),
                                [this] { return mWakeRequested || !mRunning.load(); });
        mWakeRequested = false;
    }

    std::lock_guard<std::mutex> guard(mSleepMutex);
    mFinished = true;
    mStoppedCondition.notify_all();
    return 0;
}

void ThreadHelper::Join()
{
    if (mThread.joinable() && std::this_thread::get_id() != mThread.get_id())
        mThread.join();
}

}  // namespace Sonvia::Services
