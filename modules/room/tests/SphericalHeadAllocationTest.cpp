// The render path of the room and the head tracker while their logs are off:
// nothing is allocated per block, so no log text is built either.
#include "AllocationCounter.h"
#include "ConfiguredGraph.h"
#include "GraphIds.h"
#include "ILogManager.h"

#include <gtest/gtest.h>

namespace {

TEST(SphericalHeadAllocation, RenderingBlocksWithTheLogsOffAllocatesNothingPerBlock)
{
    constexpr int kBlocks = 32;
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    // Six sources with a click in every block, every recorder recording:
    // the per-block trace lines of both modules are due.
    g.Source(6, 0, 100, 2048);
    ASSERT_EQ(0, g.SetAndWait(room::kMotionRecord, 1.0f, 0));
    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionRecord, 1.0f));
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(2));

    int allocations = 0;
    {
        AllocationCounter counter;
        ASSERT_TRUE(g.Render(kBlocks));
        allocations = counter.Count();
    }
    // The few that remain are the test's own requests to the engine.
    EXPECT_LT(allocations, kBlocks);

    // With tracing on the same blocks build their lines.
    g.engine->GetLogManager()->SetAllLogLevels(1);
    g.Stop();
    ASSERT_TRUE(g.Play());
    AllocationCounter counter;
    ASSERT_TRUE(g.Render(kBlocks));
    EXPECT_GT(counter.Count(), 6 * kBlocks);
}

}  // namespace
