#pragma once

#include "helpers/JobProgress.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace Sonvia::Testing {

// Holds a job of the program (a package checked, loaded or installed) at a
// step (JobProgress::Step) until the test lets it go or the job is stopped
// (cancelled, or its queue closed): the test then acts while the job is
// surely under way, without hoping it still is. Only a job whose text (as
// the status bar names it) holds `job` is held. One gate at a time. With
// `everyTime` the job is held again at each such step after a Release.
class JobStepGate {
public:
    explicit JobStepGate(std::wstring step, std::wstring job = std::wstring(), bool everyTime = false)
        : mStep(std::move(step)), mJob(std::move(job)), mEveryTime(everyTime)
    {
        Helpers::JobProgress::SetStepHook([this](const std::wstring& step, Helpers::JobProgress& job) {
            if (step != mStep || job.GetProgressText().find(mJob) == std::wstring::npos)
                return;
            std::unique_lock<std::mutex> lock(mLock);
            if (mHeldOnce && !mEveryTime)
                return;
            if (mEveryTime)
                mReleased = false;
            mHeldOnce = true;
            ++mHolds;
            mInside = true;
            mChanged.notify_all();
            // The job's stop is a flag of its own: looked at again and again.
            while (!mReleased && !job.IsStopped())
                mChanged.wait_for(lock, std::chrono::milliseconds(5));
            mStopped = job.IsStopped();
            mInside = false;
            mChanged.notify_all();
        });
    }

    ~JobStepGate()
    {
        Helpers::JobProgress::SetStepHook(nullptr);
        std::unique_lock<std::mutex> lock(mLock);
        mReleased = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mInside; });
    }

    JobStepGate(const JobStepGate&) = delete;
    JobStepGate& operator=(const JobStepGate&) = delete;

    // A job is held at the step now, and one was held and went on since.
    // A job may wait for the GUI thread on its way: a test that waits for
    // these keeps running the GUI thread's calls.
    bool IsHeld()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mInside;
    }
    bool HasGone()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mHeldOnce && !mInside;
    }
    // How many times a job was held so far.
    int Holds()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mHolds;
    }
    // The held job went on because it was stopped.
    bool Stopped()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mStopped;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    const std::wstring mStep;
    const std::wstring mJob;
    const bool mEveryTime;
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mHeldOnce = false;
    int mHolds = 0;
    bool mInside = false;
    bool mReleased = false;
    bool mStopped = false;
};

}  // namespace Sonvia::Testing
