#pragma once

#include "api/IProgressCallback.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Sonvia::Helpers {

// A long job of a service (a package checked, loaded or installed) as the
// status bar shows it: its text with how far it got ("Loading Echoverse
// "Big": 40 %"), the busy animation and Cancel. Show, ShowPercent and Hide
// belong to the GUI thread; the job's own thread asks IsStopped and counts
// what it did. A job is stopped when the user cancelled it or its queue
// closes (the flag given).
class JobProgress : public API::IProgressCallback {
public:
    // text: what the job does, as the status line and Cancel name it.
    // closing: set once the job is to end with its queue (may be null); it
    // must outlive this object.
    JobProgress(std::wstring text, const std::atomic<bool>* closing);
    ~JobProgress() override;
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // GUI thread: on the status bar with its Cancel, and off it.
    void Show();
    void Hide();
    // GUI thread: the status line tells the percent.
    void ShowPercent(int percent);

    // Any thread.
    bool IsStopped() const;
    // The bytes the job will go through, and those it went through so far:
    // true when that makes another whole percent (to be shown).
    void SetTotal(std::uint64_t bytes);
    bool Advance(std::uint64_t bytes);
    int GetPercent() const { return mPercent.load(); }

    // A step of the job begins, on the job's thread ("check", "read",
    // "install", or an entry done): the step hook runs.
    void Step(const std::wstring& step);
    // Runs at each step on the job's thread (tests hold a job there); null
    // for none. Set while no job runs.
    using StepHook = std::function<void(const std::wstring& step, JobProgress& job)>;
    static void SetStepHook(StepHook hook);

    // IProgressCallback: Cancel stops the job.
    bool IsCancelled() override { return mCancelled.load(); }
    void Cancel() override { mCancelled = true; }
    void NotifyProgress(int percent) override;
    std::wstring GetProgressText() override { return mText; }
    SONVIA_RESERVED_SLOTS

private:
    void PushText(const std::wstring& text);

    const std::wstring mText;
    const std::atomic<bool>* mClosing;
    std::atomic<bool> mCancelled{false};
    std::atomic<std::uint64_t> mTotal{0};
    std::atomic<std::uint64_t> mDone{0};
    std::atomic<int> mPercent{-1};
    // GUI thread only.
    bool mShown = false;
    int mStatusIndex = -1;
};

}  // namespace Sonvia::Helpers
