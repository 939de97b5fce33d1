#include "PlayTimeTotal.h"

#include <gtest/gtest.h>

namespace {

using sonvia::input::SourceTime;
using sonvia::input::TotalPlayTime;

TEST(PlayTimeTotal, IsTheLongestSourceWithItsLeadIn)
{
    EXPECT_EQ(210000, TotalPlayTime({{180000, 0}, {120000, 90000}}, 5));
    EXPECT_EQ(180000, TotalPlayTime({{180000, 0}, {120000, 0}}, 5));
    EXPECT_EQ(2000, TotalPlayTime({{0, 2000}}, 5));
}

TEST(PlayTimeTotal, OneSourceOfUnknownLengthMakesItUnknown)
{
    EXPECT_EQ(-1, TotalPlayTime({{180000, 0}, {-1, 0}, {120000, 90000}}, 5));
    EXPECT_EQ(-1, TotalPlayTime({{-1, 1}}, 5));
    EXPECT_EQ(-1, TotalPlayTime({{-1000, 0}}, 5));
}

TEST(PlayTimeTotal, WithoutSourcesStaysAsItWas)
{
    EXPECT_EQ(5, TotalPlayTime({}, 5));
    EXPECT_EQ(-1, TotalPlayTime({}, -1));
}

TEST(PlayTimeTotal, IsBoundedByTheLargestInteger)
{
    EXPECT_EQ(2147483647, TotalPlayTime({{2147483000, 2147483000}}, 0));
}

}  // namespace
