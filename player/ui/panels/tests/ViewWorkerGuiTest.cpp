#include "ViewWorker.h"

#include "GuiTesting.h"

#include "errors/Exception.h"
#include "helpers/CoreLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing {
namespace {

using UI::Panels::ViewWorker;

// What a sort leaves behind is as large as the playlist: it is freed on a
// thread of its own, and Stop waits for that.
TEST(ViewWorker, ALeftoverIsFreedOnAnotherThreadAndStopWaitsForIt)
{
    wxEvtHandler owner;
    ViewWorker worker(&owner);
    std::thread::id freedOn;
    int freed = 0;
    const auto drop = [&](void* leftover) {
        delete static_cast<int*>(leftover);
        freedOn = std::this_thread::get_id();
        ++freed;
    };
    worker.Release(std::shared_ptr<void>(new int(1), drop));
    worker.Release(std::shared_ptr<void>(new int(2), drop));
    worker.Release(nullptr);
    worker.Stop();
    EXPECT_EQ(2, freed);
    EXPECT_NE(std::thread::id(), freedOn);
    EXPECT_NE(std::this_thread::get_id(), freedOn);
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
    wxEvtHandler owner;
    ViewWorker worker(&owner);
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
