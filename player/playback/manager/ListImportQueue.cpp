#include "manager/ListImportQueue.h"

#include "errors/Exception.h"
#include "events/EventDelivery.h"
#include "services/LogManager.h"

#include "helpers/Utf8Text.h"

#include <exception>
#include <utility>

namespace Sonvia::Services {
namespace {

void LogFailure(const std::wstring& what)
{
    LogManager::GetInstance()->LogError(L"Queue Manager: " + what);
}

// Runs a step of a job; what it throws is logged, as nobody waits for it.
void RunLogged(const std::function<void()>& step)
{
    if (!step)
        return;
    try {
        step();
    } catch (const Exception& error) {
        LogFailure(error.GetMessage());
    } catch (const std::exception& error) {
        LogFailure(Helpers::FromUtf8(error.what()));
    } catch (...) {
        LogFailure(L"a playlist job failed.");
    }
}

}  // namespace

ListImportQueue::ListImportQueue(std::function<void()> runPending) : mRunPending(std::move(runPending)) {}

ListImportQueue::~ListImportQueue()
{
    Close();
}

void ListImportQueue::Post(std::function<void()> work, std::function<void()> finish, Order order)
{
    if (IsClosing())
        return;
    if (EventDelivery::GetMarshaller() == nullptr) {
        RunLogged(work);
        RunLogged(finish);
        return;
    }
    const bool holding = order == Order::Holding;
    ++mUnfinished;
    mUnfinishedHolding += holding ? 1 : 0;
    // The counts go down on the GUI thread, where they are read.
    Job job{std::move(work), [this, holding, finish = std::move(finish)] {
                --mUnfinished;
                mUnfinishedHolding -= holding ? 1 : 0;
                if (finish)
                    finish();
            }};
    std::lock_guard<std::mutex> guard(mLock);
    mJobs.push_back(std::move(job));
    if (!mThread.joinable())
        mThread = std::thread([this] { Serve(); });
    mWake.notify_one();
}

void ListImportQueue::Then(std::function<void()> finish)
{
    if (mUnfinishedHolding > 0)
        Post(nullptr, std::move(finish));
    else if (!IsClosing() && finish)
        finish();
}

bool ListImportQueue::RunOnGuiThread(const std::function<void()>& step)
{
    return mRelay.Run(step);
}

bool ListImportQueue::IsClosing() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mClosing;
}

void ListImportQueue::Close()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mClosing && !mThread.joinable())
            return;
        mClosing = true;
        mStop = true;
        mJobs.clear();
        mWake.notify_one();
    }
    // A job waiting for the GUI thread is let go; none waits after this.
    mRelay.Close([this] {
        if (mRunPending)
            mRunPending();
    });
    if (mThread.joinable())
        mThread.join();
}

void ListImportQueue::Serve()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mLock);
            mWake.wait(lock, [this] { return mClosing || !mJobs.empty(); });
            if (mClosing)
                return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        RunJob(job);
    }
}

void ListImportQueue::RunJob(Job& job)
{
    RunLogged(job.work);
    if (IsClosing())
        return;
    try {
        mRelay.Run(job.finish);
    } catch (const Exception& error) {
        LogFailure(error.GetMessage());
    } catch (...) {
        LogFailure(L"a playlist job did not end.");
    }
}

}  // namespace Sonvia::Services
