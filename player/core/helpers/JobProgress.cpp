#include "helpers/JobProgress.h"

#include "core/CoreImp.h"
#include "services/StatusManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace Sonvia::Helpers {
namespace {

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

JobProgress::StepHook& Hook()
{
    static JobProgress::StepHook hook;
    return hook;
}

}  // namespace

JobProgress::JobProgress(std::wstring text, const std::atomic<bool>* closing)
    : mText(std::move(text)), mClosing(closing)
{
}

JobProgress::~JobProgress() = default;

void JobProgress::Show()
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (mShown || status == nullptr)
        return;
    mShown = true;
    status->BeginProgress(this);
    PushText(mText);
}

void JobProgress::Hide()
{
    if (!mShown)
        return;
    mShown = false;
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager()) {
        // Cancel has taken it off the progress stack already; ending it again changes nothing.
        status->EndProgress(this);
        status->ClearStatus(mStatusIndex);
    }
    mStatusIndex = -1;
}

void JobProgress::ShowPercent(int percent)
{
    if (mShown)
        PushText(mText + L": " + std::to_wstring(percent) + L" %");
}

void JobProgress::PushText(const std::wstring& text)
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (status == nullptr)
        return;
    const int previous = mStatusIndex;
    mStatusIndex = status->PushStatus(text);
    if (previous >= 0 && previous != mStatusIndex)
        status->ClearStatus(previous);
}

bool JobProgress::IsStopped() const
{
    return mCancelled.load() || (mClosing != nullptr && mClosing->load());
}

void JobProgress::SetTotal(std::uint64_t bytes)
{
    mTotal = bytes;
}

bool JobProgress::Advance(std::uint64_t bytes)
{
    const std::uint64_t total = mTotal.load();
    const std::uint64_t done = mDone += bytes;
    if (total == 0)
        return false;
    const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
    return mPercent.exchange(percent) != percent;
}

void JobProgress::NotifyProgress(int percent)
{
    mPercent = percent;
}

void JobProgress::Step(const std::wstring& step)
{
    StepHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    if (hook)
        hook(step, *this);
}

void JobProgress::SetStepHook(StepHook hook)
{
    std::lock_guard<std::mutex> guard(HookLock());
    Hook() = std::move(hook);
}

}  // namespace Sonvia::Helpers
