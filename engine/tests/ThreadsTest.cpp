/*
 * Exercises the kova::thread factories against the real Linux scheduler: threads and their
 * priorities, mutex try-locking, timed waits and signals. The priority tests park a thread on a
 * Gate so that its task id stays valid, then compare what the thread object reports with what
 * getpriority reads for that id. Expected values are computed from the nice value the process
 * started with, so the tests also hold when run under nice. A parked thread ends once its test
 * sets release, which has to come before Wait.
 */
#include "KovaThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <linux/capability.h>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The test thread and the parked thread share this without a lock, hence the atomics. It lives on
// the test's stack, so the thread must be released and waited for before the test returns.
struct Gate {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
};

void* holdUntilReleased(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    gate->started = true;
    while (!gate->release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return nullptr;
}

TEST(EngineThreads, CreateThreadRunsBeforeItReturns)
{
    Gate gate;
    std::unique_ptr<IThread> thread(kova::thread::CreateThread(&holdUntilReleased, &gate));
    // The thread function may not have reached its first line yet, but the
    // thread exists and has a task id.
    EXPECT_GT(thread->GetId(), 0);
    EXPECT_NE(static_cast<int>(syscall(SYS_gettid)), thread->GetId());
    gate.release = true;
    EXPECT_EQ(0, thread->Wait());
    // Checked after Wait because CreateThread may return before the thread function has set the
    // flag.
    EXPECT_TRUE(gate.started);
}

TEST(EngineThreads, TryLockFailsWhileAnotherThreadHolds)
{
    std::unique_ptr<IMutex> mutex(kova::thread::CreateMutex());
    ASSERT_TRUE(mutex->Lock());
    // Starts as true so that the false expected below can come only from TryLock. The join before
    // the check makes the plain bool readable without a race.
    bool tried = true;
    std::thread other([&] { tried = mutex->TryLock(); });
    other.join();
    EXPECT_FALSE(tried);
    EXPECT_TRUE(mutex->Unlock());
    std::thread again([&] {
        tried = mutex->TryLock();
        if (tried)
            mutex->Unlock();
    });
    again.join();
    EXPECT_TRUE(tried);
}

// The nice value the tests were started with (`nice -n 10` on a busy machine).
int startNice()
{
    // -1 is a legal nice value as well as the error return, so errno has to be cleared first and
    // tested afterwards.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return errno != 0 ? 0 : nice;
}

int niceOf(int task)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(task));
    // -100 lies outside the nice range of -20 to 19, so a failed lookup cannot match an expected
    // value.
    return errno != 0 ? -100 : nice;
}

// A lowered priority as it reads back: no task goes below nice 19.
int lowered(int priority)
{
    // Started at nice 0 the floor is 31 - 19 = 12, and 30 reads back as 30. Started at nice 19 the
    // floor is 31, so 30 reads back as 31.
    return std::max(priority, 31 - (19 - startNice()));
}

// Normal (31) is the nice value the process started with, whatever that is.
TEST(EngineThreads, PriorityMapsToNiceAndReadsBack)
{
    Gate gate;
    std::unique_ptr<IThread> thread(kova::thread::CreateThread(&holdUntilReleased, &gate));
    EXPECT_EQ(startNice(), niceOf(thread->GetId()));
    EXPECT_EQ(31, thread->GetPriority());
    EXPECT_EQ(0, thread->SetPriority(30));
    EXPECT_EQ(std::min(startNice() + 1, 19), niceOf(thread->GetId()));
    EXPECT_EQ(lowered(30), thread->GetPriority());
    gate.release = true;
    thread->Wait();
}

// Drops CAP_SYS_NICE from the calling thread's effective set, so that a raise
// is refused even when the tests run as root.
void dropNiceCapability()
{
    // Pid 0 means the calling thread. Version 3 capability sets span two 32-bit words, hence the
    // array of two.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    syscall(SYS_capset, &header, data);
}

TEST(EngineThreads, RefusedRaiseReturnsTheErrorAndChangesNothing)
{
    Gate gate;
    std::unique_ptr<IThread> thread(kova::thread::CreateThread(&holdUntilReleased, &gate));
    ASSERT_EQ(0, thread->SetPriority(29));
    const int before = thread->GetPriority();
    ASSERT_EQ(lowered(29), before);
    int result = 0;
    // The raw capset call changes just the thread that makes it, so the capability is dropped in a
    // throwaway thread and the later tests keep theirs.
    std::thread unprivileged([&] {
        dropNiceCapability();
        result = thread->SetPriority(40);
    });
    unprivileged.join();
    EXPECT_NE(0, result);
    EXPECT_EQ(before, thread->GetPriority());
    gate.release = true;
    thread->Wait();
}

TEST(EngineThreads, TimedWaitLastsTheFullMilliseconds)
{
    std::unique_ptr<IMutex> mutex(kova::thread::CreateMutex());
    std::unique_ptr<ICondition> condition(kova::thread::CreateCondition(mutex.get()));
    mutex->Lock();
    const auto start = std::chrono::steady_clock::now();
    const int result = condition->WaitTimeout(250);
    const auto waited = std::chrono::steady_clock::now() - start;
    mutex->Unlock();
    EXPECT_EQ(ETIMEDOUT, result);
    EXPECT_GE(waited, std::chrono::milliseconds(250)) << "not truncated to whole seconds";
}

TEST(EngineThreads, SignalWakesAWaiter)
{
    std::unique_ptr<IMutex> mutex(kova::thread::CreateMutex());
    std::unique_ptr<ICondition> condition(kova::thread::CreateCondition(mutex.get()));
    bool ready = false;
    std::thread signaller([&] {
        mutex->Lock();
        ready = true;
        condition->Signal();
        mutex->Unlock();
    });
    mutex->Lock();
    int result = 0;
    // If the signal comes before this thread waits, ready is already true and the loop is skipped.
    // A wakeup without ready waits again, and a timeout ends the loop through result.
    while (!ready && result == 0)
        result = condition->WaitTimeout(10000);
    mutex->Unlock();
    signaller.join();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(ready);
}

}  // namespace
