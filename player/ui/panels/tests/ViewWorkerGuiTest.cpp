#include "ViewWorker.h"

#include "GuiTesting.h"

#include "errors/Exception.h"
#include "helpers/CoreLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing {
namespace {

using UI::Panels::ViewWorker;

// What a sort leaves behind is as large as the playlist: it is freed on a
// thread of its own, and Stop does not wait for that.
TEST(ViewWorker, ALeftoverIsFreedOnAnotherThread)
{
    auto worker = std::make_unique<ViewWorker>(L"leftover test");
    std::mutex lock;
    std::thread::id freedOn;
    int freed = 0;
    const auto drop = [&](void* leftover) {
        delete static_cast<int*>(leftover);
        std::lock_guard<std::mutex> guard(lock);
        freedOn = std::this_thread::get_id();
        ++freed;
    };
    worker->Release(std::shared_ptr<void>(new int(1), drop));
    worker->Release(std::shared_ptr<void>(new int(2), drop));
    worker->Release(nullptr);
    worker.reset();
    ASSERT_TRUE(RunUntilWorkEnded(L"leftover test (freeing what it left)"));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(2, freed);
    EXPECT_NE(std::thread::id(), freedOn);
    EXPECT_NE(std::this_thread::get_id(), freedOn);
}

// Work that waits until the test lets it go (a transfer whose server never
// answers). The work keeps the gate alive itself, as it may outlive the test's
// worker.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    bool returned = false;

    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        changed.notify_all();
    }
};

// A stop (or the end of the worker, as when its window goes) while the work
// waits returns at once: the work is let go, its end never runs, and the
// reaper joins the thread once the work returns. A stopped worker takes new
// work at once.
TEST(ViewWorker, AStopWhileTheWorkWaitsReturnsAtOnceAndItsEndNeverRuns)
{
    struct Case {
        const char* name;
        bool destroy;
    };
    for (const Case& test : {Case{"Stop", false}, Case{"the worker's end", true}}) {
        SCOPED_TRACE(test.name);
        auto gate = std::make_shared<Gate>();
        auto worker = std::make_unique<ViewWorker>(L"blocked test");
        bool ended = false;
        worker->Start([gate, &ended] {
            ViewWorker::Task task;
            task.work = [gate] {
                std::unique_lock<std::mutex> guard(gate->lock);
                gate->entered = true;
                gate->changed.notify_all();
                gate->changed.wait(guard, [&] { return gate->open; });
                gate->returned = true;
            };
            task.done = [&ended] { ended = true; };
            return task;
        });
        {
            std::unique_lock<std::mutex> guard(gate->lock);
            gate->changed.wait(guard, [&] { return gate->entered; });
        }
        // Should the stop wait for the work, only this would ever end it.
        std::atomic<bool> stopped{false};
        std::atomic<bool> rescued{false};
        std::thread rescue([gate, &stopped, &rescued] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!stopped.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!stopped.load()) {
                rescued = true;
                gate->Open();
            }
        });
        if (test.destroy)
            worker.reset();
        else
            worker->Stop();
        stopped = true;
        rescue.join();
        EXPECT_FALSE(rescued.load()) << "the stop waited for the work";

        if (!test.destroy) {
            EXPECT_FALSE(worker->IsBusy());
            bool nextEnded = false;
            worker->Start([&nextEnded] { return ViewWorker::Task{[] {}, [&nextEnded] { nextEnded = true; }}; });
            EXPECT_TRUE(RunUntil([&] { return nextEnded; }, 10000)) << "new work runs beside the one let go";
        }

        gate->Open();
        EXPECT_TRUE(RunUntilWorkEnded(L"blocked test")) << "it ends once the work returns";
        EXPECT_TRUE(gate->returned);
        ProcessEvents();
        EXPECT_FALSE(ended) << "the end of stopped work never runs";
    }
}

std::vector<std::wstring>& LoggedErrors()
{
    static std::vector<std::wstring> lines;
    return lines;
}

void KeepError(int level, const std::wstring& text)
{
    if (level >= Helpers::CoreLog::Error)
        LoggedErrors().push_back(text);
}

// Work that throws (a list too large for memory) ends neither the program
// nor the worker: it is logged, its end runs, and the next request runs.
TEST(ViewWorker, WorkThatThrowsIsLoggedItsEndStillRunsAndTheWorkerGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> work;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {"no memory", [] { throw std::bad_alloc(); }, L"A view's work failed: std::bad_alloc"},
        {"the program's own", [] { throw Exception(L"the list could not be read"); },
         L"A view's work failed: the list could not be read"},
        {"anything else", [] { throw 7; }, L"A view's work failed."},
    };
    const Helpers::CoreLog::Sink before = Helpers::CoreLog::SetSink(&KeepError);
    ViewWorker worker(L"throwing test");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoggedErrors().clear();
        int ends = 0;
        bool nextRan = false;
        worker.Start([&] { return ViewWorker::Task{test.work, [&ends] { ++ends; }}; });
        // Waits while the first runs, then runs after its end.
        worker.Start([&] { return ViewWorker::Task{[&nextRan] { nextRan = true; }, [&ends] { ++ends; }}; });
        ASSERT_TRUE(RunUntil([&] { return ends == 2; }, 10000));
        EXPECT_TRUE(nextRan);
        EXPECT_FALSE(worker.IsBusy());
        EXPECT_EQ(std::vector<std::wstring>{test.logged}, LoggedErrors());
    }
    worker.Stop();
    Helpers::CoreLog::SetSink(before);
}

}  // namespace
}  // namespace Sonvia::Testing
