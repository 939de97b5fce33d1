#pragma once

#include "helpers/JobProgress.h"

#include <chrono>
#include <condition_variable>
#include <memory>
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
        : mState(std::make_shared<State>(std::move(step), std::move(job), everyTime))
    {
        // A job takes the hook before it runs it: a call may still be on its
        // way when the gate is gone, so it holds the state it uses.
        Helpers::JobProgress::SetStepHook([state = mState](const std::wstring& step, Helpers::JobProgress& job) {
            if (step != state->step || job.GetProgressText().find(state->job) == std::wstring::npos)
                return;
            std::unique_lock<std::mutex> lock(state->lock);
            if (state->gone || (state->heldOnce && !state->everyTime))
                return;
            if (state->everyTime)
                state->released = false;
            state->heldOnce = true;
            ++state->holds;
            state->inside = true;
            state->changed.notify_all();
            // The job's stop is a flag of its own: looked at again and again.
            while (!state->released && !job.IsStopped())
                state->changed.wait_for(lock, std::chrono::milliseconds(5));
            state->stopped = job.IsStopped();
            state->inside = false;
            state->changed.notify_all();
        });
    }

    ~JobStepGate()
    {
        Helpers::JobProgress::SetStepHook(nullptr);
        std::unique_lock<std::mutex> lock(mState->lock);
        mState->gone = true;
        mState->released = true;
        mState->changed.notify_all();
        mState->changed.wait(lock, [this] { return !mState->inside; });
    }

    JobStepGate(const JobStepGate&) = delete;
    JobStepGate& operator=(const JobStepGate&) = delete;

    // A job is held at the step now, and one was held and went on since.
    // A job may wait for the GUI thread on its way: a test that waits for
    // these keeps running the GUI thread's calls.
    bool IsHeld()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->inside;
    }
    bool HasGone()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->heldOnce && !mState->inside;
    }
    // How many times a job was held so far.
    int Holds()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->holds;
    }
    // The held job went on because it was stopped.
    bool Stopped()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->stopped;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        mState->released = true;
        mState->changed.notify_all();
    }

private:
    struct State {
        State(std::wstring s, std::wstring j, bool e) : step(std::move(s)), job(std::move(j)), everyTime(e) {}
        const std::wstring step;
        const std::wstring job;
        const bool everyTime;
        std::mutex lock;
        std::condition_variable changed;
        bool gone = false;
        bool heldOnce = false;
        int holds = 0;
        bool inside = false;
        bool released = false;
        bool stopped = false;
    };
    std::shared_ptr<State> mState;
};

}  // namespace Sonvia::Testing
