// The queue of playlist imports and downloads: a close while a job's work
// waits (a server that never answers) returns at once, runs no finish, drops
// what is queued, and leaves the work the queue's link, so that the work
// may outlive the queue.
#include "manager/ListImportQueue.h"

#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "helpers/ThreadReaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Sonvia::Services::ListImportQueue;

struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    // What the work saw of its queue once let through.
    bool closing = false;
    bool stopFlag = false;
    bool stepRan = true;
    bool returned = false;
};

TEST(ListImportQueue, ACloseWhileAJobWaitsReturnsAtOnceRunsNoFinishAndLeavesTheWorkItsLink)
{
    Sonvia::Helpers::QueuedEventMarshaller gui;
    Sonvia::EventDelivery::SetMarshaller(&gui);
    auto queue = std::make_unique<ListImportQueue>([&gui] { gui.RunPending(); }, L"queue test");
    auto gate = std::make_shared<Gate>();
    std::shared_ptr<ListImportQueue::Link> link = queue->GetLink();
    bool finished = false;
    bool secondRan = false;
    queue->Post(
        [gate, link] {
            std::unique_lock<std::mutex> guard(gate->lock);
            gate->entered = true;
            gate->changed.notify_all();
            gate->changed.wait(guard, [&] { return gate->open; });
            gate->closing = link->IsClosing();
            gate->stopFlag = link->GetStopFlag()->load();
            gate->stepRan = link->RunOnGuiThread([] {});
            gate->returned = true;
        },
        [&finished] { finished = true; });
    queue->Post([&secondRan] { secondRan = true; }, [&finished] { finished = true; });
    {
        std::unique_lock<std::mutex> guard(gate->lock);
        gate->changed.wait(guard, [&] { return gate->entered; });
    }
    EXPECT_TRUE(queue->IsBusy());

    // Should the close wait for the work, only this would ever end it.
    std::atomic<bool> closed{false};
    std::atomic<bool> rescued{false};
    std::thread rescue([gate, &closed, &rescued] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!closed.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!closed.load()) {
            rescued = true;
            std::lock_guard<std::mutex> guard(gate->lock);
            gate->open = true;
            gate->changed.notify_all();
        }
    });
    queue->Close();
    closed = true;
    rescue.join();
    EXPECT_FALSE(rescued.load()) << "the close waited for the work";
    // The queue goes; the work under way keeps what it uses of it.
    queue.reset();
    link.reset();

    {
        std::lock_guard<std::mutex> guard(gate->lock);
        gate->open = true;
    }
    gate->changed.notify_all();
    const auto running = Sonvia::Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30));
    EXPECT_EQ(running.end(), std::find(running.begin(), running.end(), L"queue test")) << "joined once it returned";
    gui.RunPending();
    EXPECT_TRUE(gate->returned);
    EXPECT_TRUE(gate->closing);
    EXPECT_TRUE(gate->stopFlag);
    EXPECT_FALSE(gate->stepRan) << "no step reaches the GUI thread after the close";
    EXPECT_FALSE(finished);
    EXPECT_FALSE(secondRan) << "what was queued behind it is dropped";
    Sonvia::EventDelivery::SetMarshaller(nullptr);
}

}  // namespace
