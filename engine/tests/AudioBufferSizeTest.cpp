/*
 * Checks buffer sizes from a table: powers of two from 1 to 32768 pass, while zero, negatives,
 * other numbers and larger powers fail. The failing size is printed with a mismatch.
 */
#include "AudioBufferSize.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioBufferSize, PowersOfTwoUpToTheDecoderBlock)
{
    struct Case {
        int size;
        bool valid;
    };
    const Case cases[] = {
        {1, true},       {2, true},      {1024, true},   {2048, true},   {32768, true},
        {0, false},      {-8, false},    {1000, false},  {3, false},     {65536, false},
        {1 << 30, false}, {(1 << 24) + 1, false}, {32767, false}, {-2147483647 - 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsValidAudioBufferSize(c.size)) << c.size;
}

}  // namespace
