// The sound system's thread: a call that does not return within the time
// limit is left behind, and from then on nothing more is asked of the sound
// system. That lasts for the process, so each case runs in a child of its own.
#include "CSoundSystemThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A death-test child tells what went wrong on standard error and ends with 1.
struct ChildChecks {
    bool failed = false;
    void Expect(bool holds, const char* what)
    {
        if (!holds) {
            std::cerr << "failed: " << what << "\n";
            failed = true;
        }
    }
    [[noreturn]] void Exit() { std::_Exit(failed ? 1 : 0); }
};

// Held until released, as a sound library waiting on a lock; shared with the
// call, which may outlive the test's wait for it.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;
    bool left = false;
};

TEST(SoundSystemThread, CallsThatAnswerRunInOrderOnOneThreadOfTheirOwn)
{
    std::thread::id first;
    std::thread::id second;
    int order = 0;
    ASSERT_TRUE(CSoundSystemThread::Run([&] { first = std::this_thread::get_id(); order = order * 10 + 1; }));
    ASSERT_TRUE(CSoundSystemThread::Run([&] { second = std::this_thread::get_id(); order = order * 10 + 2; }));
    EXPECT_EQ(12, order);
    EXPECT_EQ(first, second);
    EXPECT_NE(std::this_thread::get_id(), first);
    EXPECT_TRUE(CSoundSystemThread::Answering());
}

TEST(SoundSystemThread, ACallThatDoesNotAnswerIsLeftBehindAndNothingMoreIsAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child of its own, which ends with 0 when all held.
    const auto child = [&] {
        ChildChecks checks;
        auto gate = std::make_shared<Gate>();
        const bool answered = CSoundSystemThread::Run([gate] {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->entered = true;
            gate->changed.notify_all();
            gate->changed.wait(hold, [&] { return gate->open; });
            gate->left = true;
            gate->changed.notify_all();
        });
        checks.Expect(!answered, "the held call counts as not answering");
        checks.Expect(!CSoundSystemThread::Answering(), "the sound system is not answering");
        {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->changed.wait(hold, [&] { return gate->entered; });
            checks.Expect(!gate->left, "the call is still held on its thread");
        }

        // Later calls return at once without running, also once the held one has come back.
        std::atomic<bool> ran{false};
        checks.Expect(!CSoundSystemThread::Run([&ran] { ran = true; }), "a later call is refused");
        {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->open = true;
            gate->changed.notify_all();
            gate->changed.wait(hold, [&] { return gate->left; });
        }
        checks.Expect(!CSoundSystemThread::Run([&ran] { ran = true; }), "the sound system stays not answering");
        checks.Expect(!ran, "no later call ever ran");
        checks.Expect(!CSoundSystemThread::Answering(), "still not answering");
        checks.Exit();
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// Each call has the time limit from its own start: two calls each well
// within it, the second asked while the first runs, both answer though the
// second returns later than the limit after it was asked. (Their lengths are
// what is tested: a sound system that takes its time.)
TEST(SoundSystemThread, EachCallIsTimedFromItsOwnStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [&] {
        ChildChecks checks;
        const auto part = std::chrono::duration_cast<std::chrono::milliseconds>(CSoundSystemThread::kTimeLimit) * 3 / 5;
        auto gate = std::make_shared<Gate>();
        bool firstAnswered = false;
        std::thread first([&] {
            firstAnswered = CSoundSystemThread::Run([gate, part] {
                {
                    std::lock_guard<std::mutex> hold(gate->lock);
                    gate->entered = true;
                }
                gate->changed.notify_all();
                std::this_thread::sleep_for(part);
            });
        });
        {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->changed.wait(hold, [&] { return gate->entered; });
        }
        const auto asked = std::chrono::steady_clock::now();
        const bool secondAnswered = CSoundSystemThread::Run([part] { std::this_thread::sleep_for(part); });
        const bool pastTheLimit = std::chrono::steady_clock::now() - asked > CSoundSystemThread::kTimeLimit;
        first.join();
        checks.Expect(firstAnswered, "the first call answered");
        checks.Expect(secondAnswered, "the second call answered");
        checks.Expect(pastTheLimit, "the second returned past the limit after it was asked");
        checks.Expect(CSoundSystemThread::Answering(), "the sound system answers");
        checks.Exit();
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A call nobody waits for (a stream's close) that does not return is found
// by the next call, which waits behind it only for the rest of its time.
TEST(SoundSystemThread, APostedCallThatDoesNotAnswerIsFoundByTheNextOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [&] {
        ChildChecks checks;
        auto gate = std::make_shared<Gate>();
        CSoundSystemThread::Post([gate] {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->entered = true;
            gate->changed.notify_all();
            gate->changed.wait(hold, [&] { return gate->open; });
        });
        {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->changed.wait(hold, [&] { return gate->entered; });
        }
        checks.Expect(CSoundSystemThread::Answering(), "answering while the posted call is within its time");
        std::atomic<bool> ran{false};
        checks.Expect(!CSoundSystemThread::Run([&ran] { ran = true; }), "the next call is refused");
        checks.Expect(!ran, "it never ran");
        checks.Expect(!CSoundSystemThread::Answering(), "the sound system is not answering");
        checks.Exit();
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
