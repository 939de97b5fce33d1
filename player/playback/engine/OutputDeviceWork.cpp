/*
 * Runs posted jobs one at a time on a thread that the first queued job starts. One mutex guards
 * the queue and the closing flag, and a condition variable wakes the loop. Close sets the flag,
 * empties the queue and shuts the relay before it joins, so a job waiting for the GUI thread is
 * let go first.
 */
#include "engine/OutputDeviceWork.h"

#include "events/EventDelivery.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <exception>
#include <utility>

namespace Sonvia::Services {
namespace {

// Nobody waits for a job's result: what it throws is logged.
void RunLogged(const std::function<void()>& job)
{
    // An exception leaving a thread's function would end the program.
    try {
        job();
    } catch (const std::exception& error) {
        Helpers::CoreLog::LogError(L"Audio Engine: output devices: " + Helpers::FromUtf8(error.what()));
    } catch (...) {
        Helpers::CoreLog::LogError(L"Audio Engine: output devices: a job failed");
    }
}

}  // namespace

OutputDeviceWork::~OutputDeviceWork()
{
    Close([] {});
}

void OutputDeviceWork::Post(std::function<void()> job)
{
    if (IsClosing() || !job)
        return;
    if (EventDelivery::GetMarshaller() == nullptr) {
        RunLogged(job);
        return;
    }
    std::lock_guard<std::mutex> guard(mLock);
    mJobs.push_back(std::move(job));
    if (!mThread.joinable())
        mThread = std::thread([this] { Serve(); });
    mWake.notify_one();
}

bool OutputDeviceWork::IsClosing() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mClosing;
}

void OutputDeviceWork::Close(const std::function<void()>& runPending)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mClosing = true;
        mJobs.clear();
        mWake.notify_one();
    }
    // Called without mLock: the job under way may ask IsClosing, which takes it.
    mRelay.Close(runPending);
    if (mThread.joinable())
        mThread.join();
}

void OutputDeviceWork::Serve()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mLock);
            mWake.wait(lock, [this] { return mClosing || !mJobs.empty(); });
            if (mClosing)
                return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        // Run unlocked, so Post and IsClosing need not wait for a slow job.
        RunLogged(job);
    }
}

}  // namespace Sonvia::Services
