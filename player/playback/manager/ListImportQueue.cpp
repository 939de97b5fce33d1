/*
 * Runs posted jobs one after the other on a worker thread, then hands each job's finish to the GUI
 * thread. Post puts a job in the Link's deque under its lock, Serve takes it from the front, and
 * RunJob runs the work and passes the finish through the relay. The thread holds the Link by
 * shared pointer, not the queue, so Serve can go on after the queue is destroyed. Close ends it
 * all and must come last.
 */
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

bool ListImportQueue::Link::IsClosing() const
{
    std::lock_guard<std::mutex> guard(lock);
    return closing;
}

ListImportQueue::ListImportQueue(std::function<void()> runPending, std::wstring name)
    : mRunPending(std::move(runPending)), mThread(std::move(name))
{
}

ListImportQueue::~ListImportQueue()
{
    Close();
}

void ListImportQueue::Post(std::function<void()> work, std::function<void()> finish, Order order)
{
    if (IsClosing())
        return;
    // Work and finish run before Post returns and the counts stay untouched, so IsBusy does not
    // see such a job.
    if (EventDelivery::GetMarshaller() == nullptr) {
        RunLogged(work);
        RunLogged(finish);
        return;
    }
    const bool holding = order == Order::Holding;
    ++mUnfinished;
    mUnfinishedHolding += holding ? 1 : 0;
    // The counts go down on the GUI thread, where they are read; a finish
    // runs only while the queue is open, so never after it went.
    Link::Job job{std::move(work), [this, holding, finish = std::move(finish)] {
                      // The counts drop before the finish runs, so that a finish calling Then or
                      // IsBusy does not find its own job unfinished.
                      --mUnfinished;
                      mUnfinishedHolding -= holding ? 1 : 0;
                      if (finish)
                          finish();
                  }};
    std::lock_guard<std::mutex> guard(mLink->lock);
    mLink->jobs.push_back(std::move(job));
    if (!mThread.IsHeld())
        mThread.Start([link = mLink] { Serve(*link); });
    mLink->wake.notify_one();
}

void ListImportQueue::Then(std::function<void()> finish)
{
    // The job posted here is itself holding, so a second Then lines up behind the first.
    if (mUnfinishedHolding > 0)
        Post(nullptr, std::move(finish));
    else if (!IsClosing() && finish)
        finish();
}

void ListImportQueue::Close()
{
    {
        // This scope ends before the relay closes: the pending calls run there may reach IsClosing
        // or Post, which take the same lock.
        std::lock_guard<std::mutex> guard(mLink->lock);
        if (mLink->closing)
            return;
        mLink->closing = true;
        mLink->stop = true;
        mLink->jobs.clear();
        mLink->wake.notify_one();
    }
    // A job waiting for the GUI thread is let go; none waits after this.
    mLink->relay.Close([this] {
        if (mRunPending)
            mRunPending();
    });
    mThread.LetGo();
}

void ListImportQueue::Serve(Link& link)
{
    for (;;) {
        Link::Job job;
        {
            std::unique_lock<std::mutex> lock(link.lock);
            link.wake.wait(lock, [&link] { return link.closing || !link.jobs.empty(); });
            if (link.closing)
                return;
            // Moved out so that the work runs without the lock and Post is not held up by it.
            job = std::move(link.jobs.front());
            link.jobs.pop_front();
        }
        RunJob(link, job);
    }
}

void ListImportQueue::RunJob(Link& link, Link::Job& job)
{
    // Work that throws is logged here and its finish still follows, so the counts come down.
    RunLogged(job.work);
    if (link.IsClosing())
        return;
    try {
        link.relay.Run(job.finish);
    } catch (const Exception& error) {
        LogFailure(error.GetMessage());
    } catch (...) {
        LogFailure(L"a playlist job did not end.");
    }
}

}  // namespace Sonvia::Services
