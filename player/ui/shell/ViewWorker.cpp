#include "ViewWorker.h"

#include "GuiThreadPost.h"

#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <exception>

namespace Sonvia::UI::Panels {
namespace {

// A failure of the work ends only that work: its end still comes, with what
// the work left (a large list that did not fit in memory, a read that failed).
void RunLogged(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Exception& error) {
        Helpers::CoreLog::LogError(L"A view's work failed: " + error.GetMessage());
    } catch (const std::exception& error) {
        Helpers::CoreLog::LogError(L"A view's work failed: " + Helpers::FromUtf8(error.what()));
    } catch (...) {
        Helpers::CoreLog::LogError(L"A view's work failed.");
    }
}

}  // namespace

ViewWorker::ViewWorker(std::wstring name)
    : mThread(name), mReleaser(name + L" (freeing what it left)"), mLive(std::make_shared<bool>(true)),
      mStop(std::make_shared<std::atomic<bool>>(false))
{
}

ViewWorker::~ViewWorker()
{
    Stop();
}

void ViewWorker::Start(Request request)
{
    if (!request)
        return;
    if (mRunning) {
        mWaiting = std::move(request);
        return;
    }
    Launch(std::move(request));
}

void ViewWorker::Launch(Request request)
{
    Task task = request();
    if (!task.work) {
        if (task.done)
            task.done();
        return;
    }
    mRunning = true;
    // The thread before has posted its end already: it is let go, never joined.
    mThread.Start([this, live = mLive, work = std::move(task.work), done = std::move(task.done)] {
        RunLogged(work);
        // Through the application, not the owner: the owner may be gone.
        GuiThreadPost::Post([this, live, done] {
            if (*live)
                Finish(done);
        });
    });
}

void ViewWorker::Finish(const std::function<void()>& done)
{
    mRunning = false;
    if (done)
        done();
    if (!mRunning && mWaiting.has_value()) {
        Request next = std::move(*mWaiting);
        mWaiting.reset();
        Launch(std::move(next));
    }
}

void ViewWorker::Release(std::shared_ptr<void> leftover)
{
    if (leftover == nullptr)
        return;
    mReleaser.Start([leftover = std::move(leftover)]() mutable { leftover.reset(); });
}

void ViewWorker::Stop()
{
    *mLive = false;
    mLive = std::make_shared<bool>(true);
    mStop->store(true);
    mStop = std::make_shared<std::atomic<bool>>(false);
    mWaiting.reset();
    mRunning = false;
    mThread.LetGo();
    mReleaser.LetGo();
}

}  // namespace Sonvia::UI::Panels
