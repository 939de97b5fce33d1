#include "CRealTimePacer.h"

#include <gtest/gtest.h>

namespace {

using Clock = CRealTimePacer::Clock;
using std::chrono::nanoseconds;

TEST(RealTimePacer, DeadlinesFollowTheFrameCountWithoutDrift)
{
    CRealTimePacer pacer;
    const Clock::time_point start{};
    pacer.Start(44100, 2048, start);
    EXPECT_EQ(start, pacer.Next(2048, start));
    Clock::time_point deadline;
    for (int block = 1; block <= 1000; ++block)
        deadline = pacer.Next(2048, deadline);
    // 1000 blocks handed before the last one: 2048000 frames, 46.439909297 s.
    EXPECT_EQ(start + nanoseconds(46439909297), deadline);
}

TEST(RealTimePacer, AStallRestartsThePaceInsteadOfRushing)
{
    CRealTimePacer pacer;
    const Clock::time_point start{};
    pacer.Start(48000, 480, start);  // 10 ms blocks
    pacer.Next(480, start);
    // Within a block of lateness the pace holds: the next deadline is already past.
    const Clock::time_point slightlyLate = start + std::chrono::milliseconds(15);
    EXPECT_EQ(start + std::chrono::milliseconds(10), pacer.Next(480, slightlyLate));
    // After a pause of a second the block goes at once and later ones follow it.
    const Clock::time_point resumed = start + std::chrono::seconds(1);
    EXPECT_EQ(resumed, pacer.Next(480, resumed));
    EXPECT_EQ(resumed + std::chrono::milliseconds(10), pacer.Next(480, resumed));
}

}  // namespace
