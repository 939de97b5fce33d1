// The periodic worker: stopping is prompt and cooperative and never waits for
// the worker, one worker per helper, and an interval of 0 runs nothing. Every
// wait is for a condition.
#include "services/ThreadHelper.h"

#include "helpers/ThreadReaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// What the passes did; the work holds it, as it may outlive its helper.
struct Record {
    std::mutex lock;
    std::condition_variable changed;
    int runs = 0;
    // Passes per Start (1 for the first): a thread id tells no workers apart,
    // as the id of a thread joined is given to the next one.
    std::map<int, int> starts;
    // A pass that holds waits until released.
    bool hold = false;
    bool held = false;

    void WaitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, condition);
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            hold = false;
        }
        changed.notify_all();
    }
};

using Pass = std::function<void(Record&, const std::atomic<bool>& stopping)>;

class Worker : public Sonvia::Services::ThreadHelper {
public:
    Worker(int interval, std::shared_ptr<Record> record, Pass pass = nullptr)
        : mRecord(std::move(record)), mPass(std::move(pass))
    {
        SetInterval(interval);
    }

    const char* GetName() override { return "Test Worker"; }
    using ThreadHelper::Wake;

protected:
    Work MakeWork() override
    {
        return [record = mRecord, pass = mPass, start = ++mStarts](const std::atomic<bool>& stopping) {
            {
                std::lock_guard<std::mutex> guard(record->lock);
                ++record->runs;
                ++record->starts[start];
                record->held = record->hold;
            }
            record->changed.notify_all();
            {
                std::unique_lock<std::mutex> guard(record->lock);
                record->changed.wait(guard, [&] { return !record->hold; });
                record->held = false;
            }
            if (pass)
                pass(*record, stopping);
        };
    }

private:
    std::shared_ptr<Record> mRecord;
    Pass mPass;
    int mStarts = 0;
};

constexpr int kHour = 3600 * 1000;

// Every "Test Worker" thread has ended and been joined.
bool WorkersEnded()
{
    const std::vector<std::wstring> running = Sonvia::Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30));
    return std::find(running.begin(), running.end(), L"Test Worker") == running.end();
}

// Exactly `count` "Test Worker" threads are still at their work.
bool TestWorkersBecome(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::wstring> running = Sonvia::Helpers::ThreadReaper::WaitForAll(std::chrono::milliseconds(20));
        if (static_cast<size_t>(std::count(running.begin(), running.end(), L"Test Worker")) == count)
            return true;
    }
    return false;
}

TEST(ThreadHelper, StopDuringTheWaitReturnsAtOnceAndWakeRunsTheWorkAgain)
{
    auto record = std::make_shared<Record>();
    Worker worker(kHour, record);
    worker.Initialize();
    record->WaitFor([&] { return record->runs >= 1; });
    worker.Wake();
    record->WaitFor([&] { return record->runs >= 2; });  // an hour's interval: only the wake can do this
    worker.Close();
    EXPECT_TRUE(worker.IsStopping());
    EXPECT_TRUE(WorkersEnded()) << "the sleep was woken, so the worker ended";
    EXPECT_EQ(2, record->runs);
}

TEST(ThreadHelper, WorkThatChecksTheStopFlagEndsWithoutAnotherSleep)
{
    auto record = std::make_shared<Record>();
    Worker worker(kHour, record, [](Record&, const std::atomic<bool>& stopping) {
        while (!stopping.load())
            std::this_thread::yield();
    });
    worker.Start();
    record->WaitFor([&] { return record->runs == 1; });
    worker.Stop();
    EXPECT_TRUE(WorkersEnded());
    EXPECT_EQ(1, record->runs);
}

// Stop never waits for the work: a pass that ignores the flag holds neither
// Stop, nor the next Start, nor the helper's end; it ends on its own later
// and runs no further pass.
TEST(ThreadHelper, WorkThatIgnoresStopIsLetGoNeverWaitedForNorKilled)
{
    auto record = std::make_shared<Record>();
    record->hold = true;
    auto worker = std::make_unique<Worker>(kHour, record);
    worker->Start();
    record->WaitFor([&] { return record->held; });
    worker->Stop();

    {
        std::lock_guard<std::mutex> guard(record->lock);
        record->hold = false;
    }
    worker->Start();  // a new worker at once, beside the one still held
    record->WaitFor([&] { return record->runs == 2; });
    worker.reset();
    {
        std::lock_guard<std::mutex> guard(record->lock);
        EXPECT_EQ((std::map<int, int>{{1, 1}, {2, 1}}), record->starts) << "the second start runs beside the first";
    }

    record->Release();
    EXPECT_TRUE(WorkersEnded());
    EXPECT_EQ(2, record->runs) << "a worker let go runs no further pass";
}

TEST(ThreadHelper, TwoStartsLeaveOneWorker)
{
    auto record = std::make_shared<Record>();
    Worker worker(kHour, record);
    worker.Start();
    record->WaitFor([&] { return record->runs >= 1; });
    worker.Start();
    record->WaitFor([&] { return record->runs >= 2; });
    EXPECT_TRUE(TestWorkersBecome(1)) << "the first worker ended at its next look at the flag";
    {
        std::lock_guard<std::mutex> guard(record->lock);
        EXPECT_EQ((std::map<int, int>{{1, 1}, {2, 1}}), record->starts)
            << "one pass of each start: the first worker, let go, ran no further pass";
    }
    worker.Stop();
    EXPECT_TRUE(WorkersEnded());
}

// Background work yields to the rest of the program wherever it was started
// (under `nice` too): ten nice steps below it, as far as there are.
TEST(ThreadHelper, TheWorkerRunsTenNiceStepsBelowWhereTheProgramStarted)
{
    auto record = std::make_shared<Record>();
    record->hold = true;
    Worker worker(kHour, record);
    worker.Start();
    record->WaitFor([&] { return record->held; });
    errno = 0;
    const int start = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    ASSERT_EQ(0, errno);
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(worker.GetThreadId()));
    ASSERT_EQ(0, errno);
    EXPECT_EQ(std::min(start + 10, 19), nice);
    worker.Stop();
    record->Release();
    EXPECT_TRUE(WorkersEnded());
}

TEST(ThreadHelper, IntervalZeroNeverRunsTheWork)
{
    auto record = std::make_shared<Record>();
    Worker worker(0, record);
    worker.Start();
    worker.Stop();
    EXPECT_TRUE(WorkersEnded());
    EXPECT_EQ(0, record->runs);
}

TEST(ThreadHelper, WorkThatThrowsRunsAgainAfterTheInterval)
{
    auto record = std::make_shared<Record>();
    Worker worker(1, record, [](Record& self, const std::atomic<bool>&) {
        std::lock_guard<std::mutex> guard(self.lock);
        if (self.runs == 1)
            throw std::runtime_error("first run fails");
    });
    worker.Start();
    record->WaitFor([&] { return record->runs >= 3; });
    worker.Stop();
    EXPECT_TRUE(WorkersEnded());
}

}  // namespace
