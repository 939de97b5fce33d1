// Whether the online service can be reached, as the GUI thread reads it: the
// answer a thread of its own keeps, never a wait on the network there.
#include "OnlineTestSupport.h"
#include "ServiceReachability.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "helpers/ThreadReaper.h"
#include "support/LocalHttpServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Sonvia::Testing {
namespace {

using Net::ServiceReachability;
using Net::WebClient;
using State = ServiceReachability::State;

constexpr auto Patience = std::chrono::seconds(20);

// A check the test answers: each waits until the test lets it answer, or
// until it is aborted (then false). A stopped thread is let go, not waited
// for, and may still be in a check when the test (or this object) is gone:
// the check it runs holds the state it uses.
class HeldCheck {
public:
    HeldCheck()
    {
        ServiceReachability::SetCheck(
            [state = mState](const std::atomic<bool>* abort) { return state->Run(abort); });
    }
    ~HeldCheck() { ServiceReachability::SetCheck(nullptr); }
    HeldCheck(const HeldCheck&) = delete;
    HeldCheck& operator=(const HeldCheck&) = delete;

    // This and later checks answer at once.
    void Answer(bool reachable)
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        mState->answer = reachable;
        mState->changed.notify_all();
    }
    // Later checks wait again.
    void Hold()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        mState->answer.reset();
    }
    bool WaitForBegun(int count)
    {
        std::unique_lock<std::mutex> guard(mState->lock);
        return mState->changed.wait_for(guard, Patience, [&] { return mState->begun >= count; });
    }
    int Begun()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->begun;
    }
    int Aborted()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->aborted;
    }

private:
    struct State {
        bool Run(const std::atomic<bool>* abort)
        {
            std::unique_lock<std::mutex> guard(lock);
            ++begun;
            changed.notify_all();
            // The abort flag is not told: it is looked at now and then.
            while (!answer.has_value()) {
                if (abort != nullptr && abort->load()) {
                    ++aborted;
                    return false;
                }
                changed.wait_for(guard, std::chrono::milliseconds(5));
            }
            return *answer;
        }

        std::mutex lock;
        std::condition_variable changed;
        std::optional<bool> answer;
        int begun = 0;
        int aborted = 0;
    };

    const std::shared_ptr<State> mState = std::make_shared<State>();
};

// The answers the listeners hear.
class Heard {
public:
    Heard()
    {
        mId = ServiceReachability::AddListener([this](State state) {
            std::lock_guard<std::mutex> guard(mLock);
            mStates.push_back(state);
            mChanged.notify_all();
        });
    }
    ~Heard() { ServiceReachability::RemoveListener(mId); }
    // Until the last answer heard is that one.
    bool WaitFor(State state)
    {
        std::unique_lock<std::mutex> guard(mLock);
        return mChanged.wait_for(guard, Patience, [&] { return !mStates.empty() && mStates.back() == state; });
    }
    std::vector<State> All()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mStates;
    }

private:
    int mId = 0;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<State> mStates;
};

// This thread is the GUI thread for the test: a wait on the network here is
// logged.
class ServiceReachabilityTest : public OnlineFixture {
protected:
    ServiceReachabilityTest() { WebClient::SetGuiThread(std::this_thread::get_id()); }
    ~ServiceReachabilityTest() override
    {
        while (mHolds-- > 0)
            ServiceReachability::Stop();
        ServiceReachability::SetPeriods(std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
        WebClient::SetGuiThread(std::thread::id());
    }
    void Start()
    {
        ServiceReachability::Start();
        ++mHolds;
    }
    void Stop()
    {
        ServiceReachability::Stop();
        --mHolds;
    }
    static bool NoGuiThreadWait() { return LogLines::All().find(L"GUI thread") == std::wstring::npos; }

private:
    int mHolds = 0;
};

TEST_F(ServiceReachabilityTest, TheGuiThreadReadsTheLastAnswerWithoutWaitingAndHearsWhenItChanges)
{
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "reachable" : "away");
        HeldCheck check;
        Heard heard;
        Start();
        ASSERT_TRUE(check.WaitForBegun(1));
        // The check under way holds nothing here.
        EXPECT_EQ(State::Unknown, ServiceReachability::Known());
        EXPECT_FALSE(WebClient(true).IsOnline());
        check.Answer(reachable);
        const State answer = reachable ? State::Reachable : State::Unreachable;
        ASSERT_TRUE(heard.WaitFor(answer));
        EXPECT_EQ(answer, ServiceReachability::Known());
        EXPECT_EQ(reachable, WebClient(true).IsOnline());
        EXPECT_EQ(1, check.Begun()) << "a fresh answer is read, not checked again";
        Stop();
        EXPECT_EQ(State::Unknown, ServiceReachability::Known()) << "stopped: the answer is forgotten";
    }
    EXPECT_TRUE(NoGuiThreadWait()) << Narrow(LogLines::All());
}

TEST_F(ServiceReachabilityTest, TheCheckAsksTheHomeHostForAConnectionAwayFromTheGuiThread)
{
    sonvia::test::UnansweredPort dropping;
    settings.Set(L"ConnectionTimeout", L"1");
    const std::string home = Narrow(settings.Get(L"HomeUrl"));
    struct Row {
        const char* name;
        std::string homeUrl;
        State answer;
    };
    const std::vector<Row> rows = {
        {"answers", home, State::Reachable},
        {"refuses", "http://127.0.0.1:" + std::to_string(sonvia::test::closedPort()) + "/sonvia/home",
         State::Unreachable},
        {"drops the connection", "http://127.0.0.1:" + std::to_string(dropping.port()) + "/sonvia/home",
         State::Unreachable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.Set(L"HomeUrl", Wide(row.homeUrl));
        Heard heard;
        Start();
        ASSERT_TRUE(heard.WaitFor(row.answer));
        EXPECT_EQ(row.answer, ServiceReachability::Known());
        Stop();
    }
    EXPECT_TRUE(NoGuiThreadWait()) << Narrow(LogLines::All());
}

TEST_F(ServiceReachabilityTest, TheLastStopEndsACheckUnderWayWithoutWaitingAndAnOldAnswerIsCheckedAgain)
{
    ServiceReachability::SetPeriods(std::chrono::nanoseconds(1), std::chrono::nanoseconds(0));
    HeldCheck check;
    Heard heard;
    // The program's two holders (the service and the usage-event reporter).
    Start();
    Start();
    ASSERT_TRUE(check.WaitForBegun(1));
    Stop();
    check.Answer(true);
    ASSERT_TRUE(heard.WaitFor(State::Reachable)) << "one holder left: the thread goes on";

    check.Hold();
    // Older than the (shortened) freshness: the answer is read, a check asked for.
    EXPECT_EQ(State::Reachable, ServiceReachability::Known());
    ASSERT_TRUE(check.WaitForBegun(2));
    // The held check sees only its abort flag: Stop does not wait for it,
    // and the thread ends once the check has seen it.
    Stop();
    EXPECT_TRUE(Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30)).empty()) << "the stopped thread ended";
    EXPECT_EQ(1, check.Aborted());
    EXPECT_EQ(State::Unknown, ServiceReachability::Known());
    EXPECT_EQ(std::vector<State>{State::Reachable}, heard.All()) << "an aborted check tells nothing";
}

TEST_F(ServiceReachabilityTest, WhileTheServiceIsAwayItIsCheckedAgainUntilItIsBack)
{
    ServiceReachability::SetPeriods(std::chrono::nanoseconds(0), std::chrono::milliseconds(20));
    HeldCheck check;
    Heard heard;
    check.Answer(false);
    Start();
    ASSERT_TRUE(heard.WaitFor(State::Unreachable));
    const int before = check.Begun();
    check.Answer(true);
    // Nobody asks: the thread checks again by itself.
    ASSERT_TRUE(heard.WaitFor(State::Reachable));
    EXPECT_GT(check.Begun(), before);
}

TEST_F(ServiceReachabilityTest, AWorkerWaitsForTheThreadsAnswerInsteadOfCheckingAgain)
{
    // How each worker's wait ends: the thread's answer, the worker's own stop
    // flag, or the thread's end.
    enum class End { Answer, Abort, Stop };
    for (const End end : {End::Answer, End::Abort, End::Stop}) {
        SCOPED_TRACE(static_cast<int>(end));
        HeldCheck check;
        Start();
        ASSERT_TRUE(check.WaitForBegun(1));
        std::atomic<bool> abort{false};
        std::atomic<int> online{-1};
        std::vector<std::thread> workers;
        // The media list's and the search providers' workers at start.
        for (int worker = 0; worker < 2; ++worker) {
            workers.emplace_back([&] {
                WebClient probe(true);
                probe.SetAbortFlag(&abort);
                online = probe.IsOnline() ? 1 : 0;
            });
        }
        ASSERT_TRUE(host.WaitFor([] { return ServiceReachability::Awaiting() == 2; }));
        switch (end) {
        case End::Answer:
            check.Answer(true);
            break;
        case End::Abort:
            abort = true;
            break;
        case End::Stop:
            Stop();
            break;
        }
        for (std::thread& worker : workers)
            worker.join();
        EXPECT_EQ(end == End::Answer ? 1 : 0, online.load());
        EXPECT_EQ(1, check.Begun()) << "the workers asked the thread, not the network";
        if (end == End::Abort) {
            EXPECT_EQ(0, check.Aborted()) << "a worker's stop does not end the thread's check";
        }
        if (end != End::Stop)
            Stop();
    }
    EXPECT_TRUE(NoGuiThreadWait()) << Narrow(LogLines::All());
}

TEST_F(ServiceReachabilityTest, ACheckOnAnotherThreadIsKeptUntilTheSettingsNameAnotherService)
{
    HeldCheck check;
    check.Answer(true);
    Services::SyncManager sync(host);
    // The usage-event reporter's way: its own service instance on its thread.
    bool online = false;
    std::thread([&] { online = sync.IsOnline(); }).join();
    EXPECT_TRUE(online);
    EXPECT_EQ(State::Reachable, ServiceReachability::Known());
    EXPECT_TRUE(sync.IsOnline()) << "read here, not checked";
    EXPECT_EQ(1, check.Begun());

    settings.Set(L"HomeUrl", L"http://127.0.0.1:1/elsewhere");
    EXPECT_EQ(State::Unknown, ServiceReachability::Known());
    EXPECT_FALSE(sync.IsOnline());
    EXPECT_TRUE(NoGuiThreadWait()) << Narrow(LogLines::All());
}

}  // namespace
}  // namespace Sonvia::Testing
