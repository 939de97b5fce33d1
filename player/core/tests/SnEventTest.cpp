/*
 * Checks how an event calls its subscribers, both directly on the firing thread and marshalled to
 * a GUI thread. Handlers count their calls and note the thread they ran on, and the tests compare
 * this with what the firing promised. Marshalled firings go through the marshaller set in
 * EventDelivery: a worker posts a call and waits until the GUI side has run it or released it. One
 * group of tests uses a real second thread for the GUI side; another runs the queue by hand, to
 * act while a call is still waiting.
 */
#include "CoreTestSupport.h"

#include "errors/Exception.h"
#include "events/EventDelivery.h"
#include "events/ExitEventArgs.h"
#include "events/QueuedEventMarshaller.h"
#include "events/SnEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Sonvia {
namespace {

// A subscriber's handler: runs a body and records where and how it was called.
class Handler : public API::IEventHandler {
public:
    explicit Handler(std::function<void(API::IEventArgs*)> body = {}) : mBody(std::move(body)) {}

    int Invoke(API::IBase* sender, API::IEventArgs* args) override
    {
        // Counted before the body runs, so a handler that throws still counts as called.
        ++Calls;
        {
            // The lock covers only the thread id and is released before the body, which may
            // therefore take any time or call Thread() itself.
            std::lock_guard<std::mutex> guard(mLock);
            mThread = std::this_thread::get_id();
        }
        SenderWasNull = sender == nullptr;
        if (mBody)
            mBody(args);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    std::thread::id Thread()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mThread;
    }

    // Atomic because handlers may run on several threads at once, or on another thread than the
    // one that checks the count.
    std::atomic<int> Calls{0};
    // Starts as false, so a true value also proves that the handler was called; it reflects the
    // latest call only.
    std::atomic<bool> SenderWasNull{false};

private:
    std::mutex mLock;
    std::thread::id mThread;
    std::function<void(API::IEventArgs*)> mBody;
};

// Arguments that handlers can change, to show that they work on the firer's own object and in
// which order.
class NumberArgs : public EventArgs {
public:
    int Value = 0;
};

class SnEventTest : public ::testing::Test {
protected:
    Testing::DeliveryReset mReset;
};

// 0 means the list changed and 1 that it did not: a null handler, a second subscription or an
// unknown handler gives 1.
TEST_F(SnEventTest, SubscribeAndUnsubscribeAnswerZeroOrOne)
{
    SnEvent event;
    Handler handler, other;
    EXPECT_EQ(event.Subscribe(nullptr), 1);
    EXPECT_EQ(event.Subscribe(&handler), 0);
    EXPECT_EQ(event.Subscribe(&handler), 1);
    EXPECT_EQ(event.GetHandlerCount(), 1);
    EXPECT_EQ(event.Unsubscribe(&other), 1);
    EXPECT_EQ(event.Unsubscribe(nullptr), 1);
    EXPECT_EQ(event.Unsubscribe(&handler), 0);
    EXPECT_EQ(event.Unsubscribe(&handler), 1);
    EXPECT_EQ(event.GetHandlerCount(), 0);
    event.Fire(nullptr, false);  // no subscribers: nothing happens
}

TEST_F(SnEventTest, HandlersRunInSubscriptionOrderWithANullSender)
{
    SnEvent event;
    std::vector<int> order;
    Handler first([&](API::IEventArgs*) { order.push_back(1); });
    Handler second([&](API::IEventArgs*) { order.push_back(2); });
    Handler third([&](API::IEventArgs*) { order.push_back(3); });
    event.Subscribe(&second);
    event.Subscribe(&first);
    event.Subscribe(&third);
    event.Unsubscribe(&first);
    // Subscribing again puts the handler at the end rather than back in its old place, so 2, 1, 3
    // becomes 2, 3, 1.
    event.Subscribe(&first);
    event.Fire(nullptr, false);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(first.SenderWasNull);
}

TEST_F(SnEventTest, ChangesToTheListDuringAFiring)
{
    SnEvent event;
    Handler* selfRef = nullptr;
    Handler late;
    Handler first;
    Handler leaver([&](API::IEventArgs*) { event.Unsubscribe(selfRef); });
    // The lambda needs the address of the handler that contains it, so the pointer is filled in
    // after construction and before the first firing.
    selfRef = &leaver;
    Handler afterLeaver;
    Handler remover([&](API::IEventArgs*) { event.Unsubscribe(&first); });
    Handler adder([&](API::IEventArgs*) { event.Subscribe(&late); });
    Handler removed;
    Handler removerOfNext([&](API::IEventArgs*) { event.Unsubscribe(&removed); });
    // The order matters: first has already run when remover takes it out, while removed comes
    // right after removerOfNext and loses its turn.
    for (Handler* handler : {&first, &leaver, &afterLeaver, &remover, &adder, &removerOfNext, &removed})
        event.Subscribe(handler);

    event.Fire(nullptr, false);
    // A handler that leaves does not cost the next one its call; a handler taken
    // out before its turn is not called; one added hears the next firing.
    EXPECT_EQ(leaver.Calls, 1);
    EXPECT_EQ(afterLeaver.Calls, 1);
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(removed.Calls, 0);
    EXPECT_EQ(late.Calls, 0);

    // The list is now afterLeaver, remover, adder, removerOfNext, late. The adder subscribes late
    // again, but as a duplicate it is refused, so late runs once.
    event.Fire(nullptr, false);
    EXPECT_EQ(leaver.Calls, 1);
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(afterLeaver.Calls, 2);
    EXPECT_EQ(late.Calls, 1);
}

TEST_F(SnEventTest, CancelFromTheSecondOfThreeStillRunsTheThird)
{
    SnEvent playerExit;
    Handler first;
    // Cancel is just a field for the firer to read after Fire returns; setting it does not stop
    // the remaining handlers.
    Handler canceller([](API::IEventArgs* args) { static_cast<ExitEventArgs*>(args)->Cancel = 1; });
    Handler third;
    playerExit.Subscribe(&first);
    playerExit.Subscribe(&canceller);
    playerExit.Subscribe(&third);
    ExitEventArgs args;
    playerExit.Fire(&args, false);
    EXPECT_EQ(args.Cancel, 1);
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(third.Calls, 1);
}

// The exiting flag is looked at before each handler and not just at the start of a firing, so
// setting it in the first handler already keeps the second from running.
TEST_F(SnEventTest, NothingIsDeliveredWhileExiting)
{
    SnEvent event;
    Handler exiter([](API::IEventArgs*) { EventDelivery::SetExiting(true); });
    Handler after;
    event.Subscribe(&exiter);
    event.Subscribe(&after);
    event.Fire(nullptr, false);
    EXPECT_EQ(exiter.Calls, 1);
    EXPECT_EQ(after.Calls, 0);

    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    // Both kinds of firing are tried with a marshaller in place; the counts stay as they were.
    event.Fire(nullptr, true);
    event.Fire(nullptr, false);
    EXPECT_EQ(exiter.Calls, 1);
    EXPECT_EQ(after.Calls, 0);
}

TEST_F(SnEventTest, AThrowingHandlerEndsADirectFiring)
{
    SnEvent event;
    Handler thrower([](API::IEventArgs*) { throw Exception(L"handler failed"); });
    Handler after;
    event.Subscribe(&thrower);
    event.Subscribe(&after);
    // The exception reaches the caller of Fire and the handlers after the thrower are skipped.
    EXPECT_THROW(event.Fire(nullptr, false), Exception);
    EXPECT_EQ(after.Calls, 0);

    // On the GUI thread marshalled firing is direct firing, exception included.
    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    EXPECT_THROW(event.Fire(nullptr, true), Exception);
    EXPECT_EQ(after.Calls, 0);
}

TEST_F(SnEventTest, MarshalledFiringWithoutAMarshallerRunsOnTheFiringThread)
{
    SnEvent event;
    Handler handler;
    event.Subscribe(&handler);
    std::thread worker([&] { event.Fire(nullptr, true); });
    // Taken before join, because a joined std::thread no longer has an id to report.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(handler.Thread(), workerId);
}

// A "GUI" thread that owns a marshaller and runs what other threads post.
class GuiThread {
public:
    GuiThread()
        : mThread([this] {
              mMarshaller.BindToCurrentThread();
              mBound.store(true);
              mMarshaller.RunUntilShutdown();
          })
    {
        // Waits until the new thread has bound the marshaller. Otherwise a test could fire while
        // the marshaller does not yet regard that thread as the GUI thread.
        while (!mBound.load())
            std::this_thread::yield();
    }
    ~GuiThread()
    {
        // Shutdown must come first: it ends RunUntilShutdown, without which the join would wait
        // forever.
        mMarshaller.Shutdown();
        mThread.join();
    }
    Helpers::QueuedEventMarshaller& Marshaller() { return mMarshaller; }
    std::thread::id Id() const { return mThread.get_id(); }

private:
    Helpers::QueuedEventMarshaller mMarshaller;
    std::atomic<bool> mBound{false};
    // Must stay the last member. Members are initialised in declaration order, and the thread uses
    // mMarshaller and mBound as soon as it starts.
    std::thread mThread;
};

TEST_F(SnEventTest, MarshalledFiringRunsEachHandlerOnTheGuiThreadWhileTheFirerWaits)
{
    GuiThread gui;
    EventDelivery::SetMarshaller(&gui.Marshaller());
    SnEvent event;
    // Needs no lock, since this thread only reads it after Fire has returned and the handlers are
    // done.
    std::vector<int> order;
    Handler first([&](API::IEventArgs* args) {
        order.push_back(1);
        static_cast<NumberArgs*>(args)->Value += 10;
    });
    Handler second([&](API::IEventArgs* args) {
        order.push_back(2);
        static_cast<NumberArgs*>(args)->Value *= 3;
    });
    event.Subscribe(&first);
    event.Subscribe(&second);

    // The arguments live on this thread's stack: Fire may only return once both
    // handlers have run on the GUI thread.
    NumberArgs args;
    args.Value = 1;
    event.Fire(&args, true);
    // (1 + 10) * 3 = 33; the opposite order would give 1 * 3 + 10 = 13.
    EXPECT_EQ(args.Value, 33);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(first.Thread(), gui.Id());
    EXPECT_EQ(second.Thread(), gui.Id());
    EXPECT_TRUE(first.SenderWasNull);
}

// On the GUI thread a failure does not end the firing as it does in a direct one: it is logged,
// the next handler still runs, and Fire returns normally.
TEST_F(SnEventTest, AHandlerFailingOnTheGuiThreadIsLoggedAndReleasesTheFirer)
{
    Testing::LogCapture log;
    GuiThread gui;
    EventDelivery::SetMarshaller(&gui.Marshaller());
    SnEvent event;
    Handler failsWithException([](API::IEventArgs*) { throw Exception(L"options lost"); });
    Handler failsWithStd([](API::IEventArgs*) { throw std::runtime_error("bad state"); });
    // An int is neither of the two exception types above, so its log entry has no message to quote
    // and says "unknown".
    Handler failsWithAnything([](API::IEventArgs*) { throw 42; });
    Handler after;
    for (Handler* handler : {&failsWithException, &failsWithStd, &failsWithAnything, &after})
        event.Subscribe(handler);

    event.Fire(nullptr, true);
    EXPECT_EQ(after.Calls, 1);
    const std::vector<std::wstring> errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find(L"options lost"), std::wstring::npos);
    EXPECT_NE(errors[1].find(L"bad state"), std::wstring::npos);
    EXPECT_NE(errors[2].find(L"unknown"), std::wstring::npos);
}

// The test thread plays the GUI thread and acts between a post and its run.
class PostedCallTest : public SnEventTest {
protected:
    void SetUp() override { EventDelivery::SetMarshaller(&mMarshaller); }
    void TearDown() override
    {
        // If an ASSERT ended the test early, the worker may still be waiting inside Fire. Shutting
        // down releases it, so the join can finish; destroying a joinable std::thread would
        // terminate the program.
        mMarshaller.Shutdown();
        if (mFirer.joinable())
            mFirer.join();
    }

    void FireFromWorker(SnEvent& event)
    {
        mFirer = std::thread([this, &event] {
            event.Fire(nullptr, true);
            // Set only after Fire has returned, so a true value shows that the firer was released.
            mFired.store(true);
        });
    }
    // Must be called before another FireFromWorker in the same test, as assigning to a thread that
    // is still joinable terminates the program.
    void JoinWorker() { mFirer.join(); }

    Helpers::QueuedEventMarshaller mMarshaller;
    std::thread mFirer;
    std::atomic<bool> mFired{false};
};

TEST_F(PostedCallTest, AHandlerUnsubscribedWhileItsCallWaitsIsNotRun)
{
    SnEvent event;
    Handler handler;
    event.Subscribe(&handler);
    FireFromWorker(event);
    // Returns once the worker's call is in the queue, which fixes the moment: posted, but not yet
    // run.
    ASSERT_TRUE(mMarshaller.WaitForCall());
    event.Unsubscribe(&handler);
    // The waiting call is still taken from the queue and counted, but it finds its handler
    // unsubscribed and does not invoke it.
    EXPECT_EQ(mMarshaller.RunPending(), 1);
    JoinWorker();
    EXPECT_TRUE(mFired.load());
    EXPECT_EQ(handler.Calls, 0);
}

TEST_F(PostedCallTest, ExitingWhileACallWaitsRunsNothingAndReleasesTheFirer)
{
    SnEvent event;
    Handler first, second;
    event.Subscribe(&first);
    event.Subscribe(&second);
    FireFromWorker(event);
    ASSERT_TRUE(mMarshaller.WaitForCall());
    EventDelivery::SetExiting(true);
    // One call is run although two handlers are subscribed: it skips the first handler, and no
    // call for the second is pending.
    EXPECT_EQ(mMarshaller.RunPending(), 1);
    JoinWorker();
    EXPECT_EQ(first.Calls, 0);
    EXPECT_EQ(second.Calls, 0);
}

TEST_F(PostedCallTest, ShuttingTheMarshallerDownReleasesAWaitingFirer)
{
    SnEvent event;
    Handler handler;
    event.Subscribe(&handler);
    FireFromWorker(event);
    ASSERT_TRUE(mMarshaller.WaitForCall());
    // The queue is never run here, so only the shutdown can free the worker; the join below would
    // hang if it did not.
    mMarshaller.Shutdown();
    JoinWorker();
    EXPECT_EQ(handler.Calls, 0);
    // After a shutdown WaitForCall answers false at once, as no further call can arrive.
    EXPECT_FALSE(mMarshaller.WaitForCall());
    // Later marshalled firings from other threads deliver nothing and do not block.
    FireFromWorker(event);
    JoinWorker();
    EXPECT_EQ(handler.Calls, 0);
}

// Four threads fire 2000 times each while this thread adds and removes a second handler, so firing
// and list changes overlap.
TEST_F(SnEventTest, ThreadsFireWhileTheListChanges)
{
    SnEvent event;
    Handler steady;
    Handler comingAndGoing;
    event.Subscribe(&steady);
    constexpr int kThreads = 4;
    constexpr int kFirings = 2000;
    std::vector<std::thread> firers;
    for (int t = 0; t < kThreads; ++t) {
        firers.emplace_back([&event] {
            for (int i = 0; i < kFirings; ++i)
                event.Fire(nullptr, false);
        });
    }
    for (int i = 0; i < kFirings; ++i) {
        event.Subscribe(&comingAndGoing);
        event.Unsubscribe(&comingAndGoing);
    }
    for (std::thread& firer : firers)
        firer.join();
    // Subscribed throughout, steady must hear all 4 * 2000 = 8000 firings, even while its
    // neighbour comes and goes.
    EXPECT_EQ(steady.Calls, kThreads * kFirings);
    // How many firings this one hears depends on timing, so only the upper bound of one call per
    // firing can be checked.
    EXPECT_LE(comingAndGoing.Calls, kThreads * kFirings);
    EXPECT_EQ(event.GetHandlerCount(), 1);
}

}  // namespace
}  // namespace Sonvia
