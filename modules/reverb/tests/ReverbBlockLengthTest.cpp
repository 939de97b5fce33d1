/*
 * Checks which block lengths the reverb takes and the text it gives for those it refuses. Each
 * table row goes through the static check, the message and a real Prepare, which have to agree
 * with one another.
 */
#include "Reverb.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sonvia::dsp {
namespace {

struct BlockCase {
    int blockLength;
    ReverbBlockCheck check;
    const char* message;
};

// GoogleTest prints the parameter of a failing case through this operator instead of dumping its
// bytes.
std::ostream& operator<<(std::ostream& os, const BlockCase& c)
{
    return os << "block " << c.blockLength;
}

class ReverbBlockLength : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ReverbBlockLength, AcceptsOrRefusesWithItsMessage)
{
    const BlockCase c = GetParam();
    EXPECT_EQ(Reverb::CheckBlockLength(c.blockLength), c.check);
    EXPECT_EQ(Reverb::BlockLengthMessage(c.blockLength), std::string(c.message));

    // A new instance per row, so IsPrepared reflects this one Prepare call and no earlier success.
    Reverb reverb;
    EXPECT_EQ(reverb.Prepare(44100, c.blockLength), c.check);
    EXPECT_EQ(reverb.IsPrepared(), c.check == ReverbBlockCheck::Accepted);
}

// Accepted lengths divide 16384 and are at least 256. 3072 fails because 16384 / 3072 is no whole
// number, and 32768 because it is larger than the maximum. -2048 would divide 16384 evenly, so it
// is refused as too short. 0 expects the same answer, so it must be caught without using it as a
// divisor.
INSTANTIATE_TEST_SUITE_P(
    Table, ReverbBlockLength,
    ::testing::Values(
        BlockCase{1000, ReverbBlockCheck::NotDivisorOfMaxDelay,
                  "Input NumSamples(1000) is not a multiple of the maximum delay size(16384)."},
        BlockCase{3072, ReverbBlockCheck::NotDivisorOfMaxDelay,
                  "Input NumSamples(3072) is not a multiple of the maximum delay size(16384)."},
        BlockCase{32768, ReverbBlockCheck::NotDivisorOfMaxDelay,
                  "Input NumSamples(32768) is not a multiple of the maximum delay size(16384)."},
        // Divides 16384 but is shorter than the longer all-pass delay.
        BlockCase{128, ReverbBlockCheck::ShorterThanMinimum,
                  "Input NumSamples(128) is shorter than the minimum block size(256)."},
        BlockCase{0, ReverbBlockCheck::ShorterThanMinimum,
                  "Input NumSamples(0) is shorter than the minimum block size(256)."},
        BlockCase{-2048, ReverbBlockCheck::ShorterThanMinimum,
                  "Input NumSamples(-2048) is shorter than the minimum block size(256)."},
        BlockCase{256, ReverbBlockCheck::Accepted, ""},
        BlockCase{1024, ReverbBlockCheck::Accepted, ""},
        BlockCase{2048, ReverbBlockCheck::Accepted, ""},
        BlockCase{4096, ReverbBlockCheck::Accepted, ""},
        BlockCase{8192, ReverbBlockCheck::Accepted, ""},
        BlockCase{16384, ReverbBlockCheck::Accepted, ""}));

}  // namespace
}  // namespace sonvia::dsp
