// Workers let go and the one reaper that joins them: letting go never waits,
// the reaper joins a thread once its work returns, the bounded wait at the
// end names what still runs, and a join that would hold the GUI thread is a
// fault. Every wait is for a condition; deadlines only fail a hung run.
#include "helpers/WorkerThread.h"

#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/GuiThreadGuard.h"
#include "helpers/ThreadReaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Sonvia::Helpers::CoreLog;
using Sonvia::Helpers::GuiThreadGuard;
using Sonvia::Helpers::ThreadReaper;
using Sonvia::Helpers::WorkerThread;

// Work that waits until the test opens the gate (a server that never
// answers). The work holds the gate itself: it may outlive the test's worker.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    std::function<void()> Work()
    {
        return [this] {
            std::unique_lock<std::mutex> guard(lock);
            entered = true;
            changed.notify_all();
            changed.wait(guard, [this] { return open; });
        };
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return entered; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        changed.notify_all();
    }
};

bool IsRunning(const std::vector<std::wstring>& running, const std::wstring& name)
{
    return std::find(running.begin(), running.end(), name) != running.end();
}

// The reaper has joined every thread of that name.
bool Ended(const std::wstring& name)
{
    return !IsRunning(ThreadReaper::WaitForAll(std::chrono::seconds(30)), name);
}

// Letting go (also by the worker's end, or by a new start) returns while the
// work waits; the reaper joins the thread once the work returns.
TEST(WorkerThread, LettingGoNeverWaitsAndTheReaperJoinsOnceTheWorkReturns)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<WorkerThread>&)> letGo;
    };
    const Case cases[] = {
        {"LetGo", [](std::unique_ptr<WorkerThread>& worker) { worker->LetGo(); }},
        {"the worker's end", [](std::unique_ptr<WorkerThread>& worker) { worker.reset(); }},
        {"a new start", [](std::unique_ptr<WorkerThread>& worker) { worker->Start([] {}); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto gate = std::make_shared<Gate>();
        auto worker = std::make_unique<WorkerThread>(L"held");
        worker->Start([gate, work = gate->Work()] { work(); });
        gate->WaitEntered();
        test.letGo(worker);
        EXPECT_TRUE(IsRunning(ThreadReaper::WaitForAll(std::chrono::milliseconds(50)), L"held"))
            << "still at its work, and told so";
        gate->Open();
        EXPECT_TRUE(Ended(L"held"));
        worker.reset();
    }
}

// The end of the program waits a bounded time in all: what still runs then
// is named, in the order it began; what ended is not.
TEST(ThreadReaper, TheBoundedWaitNamesTheWorksStillRunning)
{
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    {
        WorkerThread a(L"first held");
        WorkerThread b(L"ended");
        WorkerThread c(L"second held");
        a.Start([first, work = first->Work()] { work(); });
        b.Start([] {});
        c.Start([second, work = second->Work()] { work(); });
        first->WaitEntered();
        second->WaitEntered();
    }
    const std::vector<std::wstring> running = ThreadReaper::WaitForAll(std::chrono::milliseconds(500));
    std::vector<std::wstring> ours;
    for (const std::wstring& name : running) {
        if (name == L"first held" || name == L"second held" || name == L"ended")
            ours.push_back(name);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"first held", L"second held"}), ours);
    first->Open();
    second->Open();
    EXPECT_TRUE(Ended(L"first held") && Ended(L"second held"));
}

std::vector<std::wstring>& Logged()
{
    static std::vector<std::wstring> lines;
    return lines;
}

std::mutex& LoggedLock()
{
    static std::mutex lock;
    return lock;
}

void KeepLine(int level, const std::wstring& text)
{
    if (level < CoreLog::Error)
        return;
    std::lock_guard<std::mutex> guard(LoggedLock());
    Logged().push_back(text);
}

// A thread body catches and logs everything, named after its work.
TEST(WorkerThread, WhatTheWorkThrowsIsLoggedWithItsName)
{
    struct Case {
        const char* name;
        std::function<void()> work;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {"the program's own", [] { throw Sonvia::Exception(L"no answer"); }, L"thrower: no answer"},
        {"standard", [] { throw std::runtime_error("broken"); }, L"thrower: broken"},
        {"anything else", [] { throw 7; }, L"thrower: the work ended on an unexpected error."},
    };
    const CoreLog::Sink before = CoreLog::SetSink(&KeepLine);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        {
            std::lock_guard<std::mutex> guard(LoggedLock());
            Logged().clear();
        }
        WorkerThread worker(L"thrower");
        worker.Start(test.work);
        worker.Join();
        std::lock_guard<std::mutex> guard(LoggedLock());
        EXPECT_EQ(std::vector<std::wstring>{test.logged}, Logged());
    }
    CoreLog::SetSink(before);
}

// Set by the sink that sees the fault, so that the join it warned of can end.
std::shared_ptr<Gate>& Warned()
{
    static std::shared_ptr<Gate> gate;
    return gate;
}

void OpenOnFault(int level, const std::wstring& text)
{
    KeepLine(level, text);
    if (text.find(L"Worker Error") != std::wstring::npos && Warned() != nullptr)
        Warned()->Open();
}

// On the GUI thread a worker whose work has not returned is never joined:
// in the program such a join is logged as an error (and still joins), in
// tests it ends the run loudly; a worker whose work has returned is joined
// without a word.
TEST(WorkerThread, AJoinOnTheGuiThreadOfWorkNotEndedIsAFault)
{
    GuiThreadGuard::SetGuiThread(std::this_thread::get_id());
    const CoreLog::Sink before = CoreLog::SetSink(&OpenOnFault);
    {
        std::lock_guard<std::mutex> guard(LoggedLock());
        Logged().clear();
    }

    WorkerThread ended(L"ended work");
    ended.Start([] {});
    while (ended.IsWorking())
        std::this_thread::yield();
    ended.Join();

    Warned() = std::make_shared<Gate>();
    WorkerThread held(L"held work");
    held.Start([gate = Warned(), work = Warned()->Work()] { work(); });
    Warned()->WaitEntered();
    held.Join();
    {
        std::lock_guard<std::mutex> guard(LoggedLock());
        EXPECT_EQ((std::vector<std::wstring>{
                      L"Worker Error: the GUI thread waits for the work \"held work\", which has not ended."}),
                  Logged());
    }
    Warned().reset();
    CoreLog::SetSink(before);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuiThreadGuard::SetFatal(true);
            auto gate = std::make_shared<Gate>();
            WorkerThread worker(L"fatal work");
            worker.Start([gate, work = gate->Work()] { work(); });
            gate->WaitEntered();
            worker.Join();
        },
        "Worker Error: the GUI thread waits for the work \"fatal work\", which has not ended.");
    GuiThreadGuard::SetGuiThread(std::thread::id());
}

}  // namespace
