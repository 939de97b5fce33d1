/*
 * Runs eight blocks of six sources through the model while positions, rotation and the enabled
 * flag change, and expects no allocation and no log line at info level. Everything that needs
 * memory is set up first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "CShoeBoxModel.h"
#include "LogCapture.h"

using namespace sonvia::room;

TEST(RoomNoAllocation, RenderingBlocksAllocatesNothing)
{
    constexpr int kBlock = 2048;
    constexpr int kSources = 6;
    LogCapture capture;
    CShoeBoxModel model(2, capture.Make(kLogInfo));
    for (int i = 0; i < kSources; ++i)
        model.AddSource();
    model.Initialize(kSources, 2, kBlock, 44100);
    std::vector<float> in(kBlock, 0.25f), left(kBlock), right(kBlock);

    // Constructed after the model and buffers, so that their own allocations stay out of the
    // count.
    AllocationCounter counter;
    for (int block = 0; block < 8; ++block) {
        // What happens between and inside blocks while music plays.
        model.SetSourcePosition(block % kSources, 0.1f * block, 0.9f - 0.1f * block, 0.5f);
        model.SetListenerPosition(0.5f, 0.5f + 0.01f * block, 0.67f);
        model.SetListenerRotation(40.0f * block, 72.0f);
        // Block 5 takes the disabled route, which must not allocate either.
        model.enabled = block != 5;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (int id = 0; id < kSources; ++id)
            model.ProcessSource(id, in.data(), left.data(), right.data());
    }
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_TRUE(capture.lines.empty());
}
