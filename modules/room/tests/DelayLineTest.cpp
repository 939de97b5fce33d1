#include <gtest/gtest.h>

#include <algorithm>

#include "CDelayLine.h"

using namespace sonvia::room;

TEST(RoomDelayLine, SetDelayPutsTheReadPositionBehindTheWritePosition)
{
    const struct {
        unsigned delay;
        unsigned readIndex;
        unsigned measured;
    } cases[] = {
        {0, 0, 0},
        {11, 16384 - 11, 11},
        {16383, 1, 16383},
        // The ring cannot hold its own length: read on write would mean no delay.
        {16384, 1, 16383},
        {100000, 1, 16383},
    };
    CDelayLine line;
    for (const auto& c : cases) {
        line.SetDelay(c.delay);
        EXPECT_EQ(line.writeIndex, 0u) << c.delay;
        EXPECT_EQ(line.readIndex, c.readIndex) << c.delay;
        EXPECT_EQ(line.GetDelay(), c.measured) << c.delay;
    }
}

TEST(RoomDelayLine, ResetGivesSilenceAtFullLengthWithZeroDelay)
{
    CDelayLine line;
    line.buffer[5] = 1.0f;
    line.SetDelay(40);
    line.Reset();
    EXPECT_EQ(line.buffer.size(), CDelayLine::kLength);
    EXPECT_TRUE(std::all_of(line.buffer.begin(), line.buffer.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(line.GetDelay(), 0u);
}
