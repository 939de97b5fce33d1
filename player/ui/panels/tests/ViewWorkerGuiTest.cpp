#include "ViewWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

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

}  // namespace
}  // namespace Sonvia::Testing
