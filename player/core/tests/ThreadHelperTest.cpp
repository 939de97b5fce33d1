// The periodic worker: stopping is prompt and cooperative, one worker per
// helper, and an interval of 0 runs nothing. Every wait is for a condition.
#include "services/ThreadHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

class Worker : public Sonvia::Services::ThreadHelper {
public:
    explicit Worker(int interval, std::function<void(Worker&)> work = nullptr) : mWork(std::move(work))
    {
        SetInterval(interval);
    }
    ~Worker() override { Stop(); }

    const char* GetName() override { return "Test Worker"; }
    using ThreadHelper::SetStopTimeout;
    using ThreadHelper::Wake;

    // Waits until the work has run at least `runs` times in all.
    void WaitForRuns(int runs)
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [&] { return mRuns >= runs; });
    }
    int Runs()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mRuns;
    }
    int Live()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mLive;
    }
    std::set<int> Threads()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mThreads;
    }

protected:
    void DoWork() override
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            ++mRuns;
            mThreads.insert(GetThreadId());
        }
        mChanged.notify_all();
        if (mWork)
            mWork(*this);
    }
    int Entry() override
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            ++mLive;
        }
        const int result = ThreadHelper::Entry();
        std::lock_guard<std::mutex> guard(mLock);
        --mLive;
        return result;
    }

private:
    std::function<void(Worker&)> mWork;
    std::mutex mLock;
    std::condition_variable mChanged;
    int mRuns = 0;
    int mLive = 0;
    std::set<int> mThreads;
};

constexpr int kHour = 3600 * 1000;

TEST(ThreadHelper, StopDuringTheWaitReturnsAtOnceAndWakeRunsTheWorkAgain)
{
    Worker worker(kHour);
    worker.Initialize();
    worker.WaitForRuns(1);
    worker.Wake();
    worker.WaitForRuns(2);  // an hour's interval: only the wake can do this
    worker.Close();         // likewise: returns because the sleep is woken
    EXPECT_EQ(0, worker.Live());
    EXPECT_TRUE(worker.IsStopping());
}

TEST(ThreadHelper, WorkThatChecksTheStopFlagEndsWithoutAnotherSleep)
{
    std::mutex lock;
    std::condition_variable inside;
    bool entered = false;
    Worker worker(kHour, [&](Worker& self) {
        {
            std::lock_guard<std::mutex> guard(lock);
            entered = true;
        }
        inside.notify_all();
        while (!self.IsStopping())
            std::this_thread::yield();
    });
    worker.Start();
    {
        std::unique_lock<std::mutex> wait(lock);
        inside.wait(wait, [&] { return entered; });
    }
    worker.Stop();
    EXPECT_EQ(0, worker.Live());
    EXPECT_EQ(1, worker.Runs());
}

TEST(ThreadHelper, WorkThatIgnoresStopIsLeftToFinishNeverKilled)
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    Worker worker(kHour, [&](Worker&) {
        std::unique_lock<std::mutex> wait(lock);
        entered = true;
        changed.notify_all();
        changed.wait(wait, [&] { return release; });
    });
    worker.SetStopTimeout(20);
    worker.Start();
    {
        std::unique_lock<std::mutex> wait(lock);
        changed.wait(wait, [&] { return entered; });
    }
    worker.Stop();  // gives up after the timeout
    EXPECT_EQ(1, worker.Live()) << "the worker still runs its work";
    worker.SetStopTimeout(5000);
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    worker.Start();  // waits for the old worker, then starts a new one
    worker.WaitForRuns(2);
    worker.Stop();
    EXPECT_EQ(0, worker.Live());
}

// Work that ignores the stop request until the test lets it go. The worker
// keeps the gate alive itself, as it may outlive its helper.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool destroyed = false;
    bool rescued = false;
    bool release = false;
    bool returned = false;
};

class StubbornWorker : public Sonvia::Services::ThreadHelper {
public:
    explicit StubbornWorker(std::shared_ptr<Gate> gate) : mGate(std::move(gate))
    {
        SetInterval(kHour);
        SetStopTimeout(20);
    }
    ~StubbornWorker() override { Stop(); }
    const char* GetName() override { return "Stubborn Worker"; }

protected:
    void DoWork() override
    {
        const std::shared_ptr<Gate> gate = mGate;
        std::unique_lock<std::mutex> wait(gate->lock);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(wait, [&] { return gate->release; });
        gate->returned = true;
        gate->changed.notify_all();
    }

private:
    std::shared_ptr<Gate> mGate;
};

TEST(ThreadHelper, DestroyingAHelperWhoseWorkIgnoresStopAbandonsTheWorkerInsteadOfHanging)
{
    auto gate = std::make_shared<Gate>();
    auto worker = std::make_unique<StubbornWorker>(gate);
    worker->Start();
    {
        std::unique_lock<std::mutex> wait(gate->lock);
        gate->changed.wait(wait, [&] { return gate->entered; });
    }
    // Should the destruction wait for the work, only this would ever end it.
    std::thread rescue([gate] {
        std::unique_lock<std::mutex> wait(gate->lock);
        if (!gate->changed.wait_for(wait, std::chrono::seconds(30), [&] { return gate->destroyed; })) {
            gate->rescued = true;
            gate->release = true;
            gate->changed.notify_all();
        }
    });
    worker.reset();
    {
        std::lock_guard<std::mutex> guard(gate->lock);
        gate->destroyed = true;
    }
    gate->changed.notify_all();
    rescue.join();
    EXPECT_FALSE(gate->rescued) << "the destructor waited for work that ignored the stop request";

    // Let go, the abandoned work returns and its thread ends on its own.
    std::unique_lock<std::mutex> wait(gate->lock);
    gate->release = true;
    gate->changed.notify_all();
    gate->changed.wait(wait, [&] { return gate->returned; });
}

TEST(ThreadHelper, TwoStartsLeaveOneWorker)
{
    Worker worker(kHour);
    worker.Start();
    worker.WaitForRuns(1);
    worker.Start();
    worker.WaitForRuns(2);
    EXPECT_EQ(1, worker.Live());
    EXPECT_EQ(2u, worker.Threads().size()) << "the second start runs on a thread of its own";
    worker.Stop();
    EXPECT_EQ(0, worker.Live());
}

TEST(ThreadHelper, IntervalZeroNeverRunsTheWork)
{
    Worker worker(0);
    worker.Start();
    worker.Stop();  // waits for the worker to leave its loop
    EXPECT_EQ(0, worker.Runs());
    EXPECT_EQ(0, worker.Live());
}

TEST(ThreadHelper, WorkThatThrowsRunsAgainAfterTheInterval)
{
    Worker worker(1, [](Worker& self) {
        if (self.Runs() == 1)
            throw std::runtime_error("first run fails");
    });
    worker.Start();
    worker.WaitForRuns(3);
    worker.Stop();
}

}  // namespace
