#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "CDelayLine.h"
#include "CReadCursor.h"

using namespace sonvia::room;

TEST(RoomReadCursor, StartsItsDelayBehindTheWritePositionUpToTheRingsLongestDelay)
{
    const struct {
        unsigned delay;
        unsigned measured;
    } cases[] = {
        {0, 0},
        {11, 11},
        {16383, 16383},
        // The ring cannot hold its own length: read on write would mean no delay.
        {16384, 16383},
        {100000, 16383},
    };
    CReadCursor cursor;
    for (const auto& c : cases) {
        cursor.Initialize(c.delay, 2048);
        EXPECT_EQ(cursor.GetDelay(), c.measured) << c.delay;
    }
    cursor.Reset();
    EXPECT_EQ(cursor.GetDelay(), 0u);
}

TEST(RoomDelayLine, WritesWrapRoundAndResetGivesSilenceAtTheStart)
{
    CDelayLine line;
    EXPECT_EQ(line.WriteIndex(), 0u);
    std::vector<float> block(3000);
    std::iota(block.begin(), block.end(), 1.0f);
    for (int i = 0; i < 6; ++i)
        line.Write(block.data(), static_cast<int>(block.size()));
    // 18000 samples: the last 1616 went round to the start.
    EXPECT_EQ(line.WriteIndex(), 18000u - CDelayLine::kLength);
    EXPECT_EQ(line.Data()[0], 3000.0f - 1615.0f);
    EXPECT_EQ(line.Data()[CDelayLine::kLength - 1], 3000.0f - 1616.0f);

    // Of a block longer than the ring only its end stays, where it would land.
    std::vector<float> longBlock(CDelayLine::kLength + 10);
    std::iota(longBlock.begin(), longBlock.end(), 0.0f);
    line.Reset();
    line.Write(longBlock.data(), static_cast<int>(longBlock.size()));
    EXPECT_EQ(line.WriteIndex(), 10u);
    EXPECT_EQ(line.Data()[9], static_cast<float>(CDelayLine::kLength + 9));
    EXPECT_EQ(line.Data()[10], 10.0f);

    line.Reset();
    EXPECT_EQ(line.WriteIndex(), 0u);
    EXPECT_TRUE(std::all_of(line.Data(), line.Data() + CDelayLine::kLength, [](float v) { return v == 0.0f; }));
}
