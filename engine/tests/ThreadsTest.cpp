#include "KovaThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <linux/capability.h>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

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
    EXPECT_TRUE(gate.started);
}

TEST(EngineThreads, TryLockFailsWhileAnotherThreadHolds)
{
    std::unique_ptr<IMutex> mutex(kova::thread::CreateMutex());
    ASSERT_TRUE(mutex->Lock());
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

TEST(EngineThreads, PriorityMapsToNiceAndReadsBack)
{
    Gate gate;
    std::unique_ptr<IThread> thread(kova::thread::CreateThread(&holdUntilReleased, &gate));
    EXPECT_EQ(31, thread->GetPriority());
    EXPECT_EQ(0, thread->SetPriority(30));
    EXPECT_EQ(30, thread->GetPriority());
    gate.release = true;
    thread->Wait();
}

// Drops CAP_SYS_NICE from the calling thread's effective set, so that a raise
// is refused even when the tests run as root.
void dropNiceCapability()
{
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
    int result = 0;
    std::thread unprivileged([&] {
        dropNiceCapability();
        result = thread->SetPriority(40);
    });
    unprivileged.join();
    EXPECT_NE(0, result);
    EXPECT_EQ(29, thread->GetPriority());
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
    while (!ready && result == 0)
        result = condition->WaitTimeout(10000);
    mutex->Unlock();
    signaller.join();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(ready);
}

}  // namespace
