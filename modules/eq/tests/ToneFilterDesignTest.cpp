/*
 * Checks the coefficients that ToneFilterDesign returns for a level in dB and a sample rate. The
 * table cases run them through a real FirstOrderFilter and compare the settled gain at both ends
 * of the spectrum, so design and filter are tested together. The later tests read the coefficients
 * directly.
 */
#include "FirstOrderFilter.h"
#include "ToneFilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace sonvia::dsp {
namespace {

// Marks a gain that the table leaves unchecked. It must be skipped with isnan, because a
// comparison with NaN would fail.
constexpr double kUnchecked = std::numeric_limits<double>::quiet_NaN();

// Steady-state gain of a stage for a constant input (0 Hz) or an
// alternating one (half the sample rate), after the start has died away.
double MeasuredGain(const FirstOrderCoefficients& c, bool alternating)
{
    // For the +12 dB bass stage, whose pole is about 0.9893, this length shrinks the start-up part
    // by a factor of about e^-88.
    constexpr int kLength = 8192;
    std::vector<float> in(kLength);
    for (int n = 0; n < kLength; ++n)
        in[n] = alternating && (n % 2) ? -1.0f : 1.0f;
    std::vector<float> out(kLength);
    FirstOrderFilter filter;
    filter.Process(c, in.data(), out.data(), kLength);
    // The last index, 8191, is odd, so the alternating input ends on -1; dividing by it keeps the
    // sign of the gain.
    return out[kLength - 1] / in[kLength - 1];
}

struct StageCase {
    bool treble;
    float levelDb;
    double dcGain;
    double topGain;
};

std::ostream& operator<<(std::ostream& os, const StageCase& c)
{
    return os << (c.treble ? "treble " : "bass ") << c.levelDb << " dB";
}

class ToneStageGain : public ::testing::TestWithParam<StageCase> {};

TEST_P(ToneStageGain, AtZeroAndHalfTheSampleRate)
{
    const StageCase c = GetParam();
    const FirstOrderCoefficients coefficients =
        c.treble ? ToneFilterDesign::Treble(c.levelDb, 44100) : ToneFilterDesign::Bass(c.levelDb, 44100);
    EXPECT_NEAR(MeasuredGain(coefficients, false), c.dcGain, 6e-4);
    if (!std::isnan(c.topGain)) {
        EXPECT_NEAR(MeasuredGain(coefficients, true), c.topGain, 6e-4);
    }
}

// The bass stage inverts the signal.
INSTANTIATE_TEST_SUITE_P(
    Table, ToneStageGain,
    ::testing::Values(StageCase{false, 6.0f, -1.9742, kUnchecked}, StageCase{false, -6.0f, -0.5118, kUnchecked},
                      StageCase{false, 12.0f, -3.918, kUnchecked}, StageCase{false, 0.0f, -1.0, -1.0},
                      StageCase{true, 0.0f, 0.9924, 0.9924}, StageCase{true, 6.0f, 0.7335, 1.4350},
                      StageCase{true, -6.0f, 1.3557, 0.6829}));

TEST(ToneFilterDesign, BassCornerFollowsTheLevel)
{
    // +12 dB moves the corner down to 75.36 Hz.
    EXPECT_NEAR(ToneFilterDesign::Bass(12.0f, 44100).a1, -std::exp(-2.0 * M_PI * 75.36 / 44100.0), 1e-5);
    // A gain of -1 at both ends means b1 = -a1, which is the pole. 0.958158 = exp(-2 pi 300 /
    // 44100), a 300 Hz corner, and 300 / 10^(12/20) gives the 75.36 Hz above.
    EXPECT_NEAR(ToneFilterDesign::Bass(0.0f, 44100).b1, 0.958158, 1e-6);
}

TEST(ToneFilterDesign, LevelsThatAreNotFiniteAreFlat)
{
    const float kInf = std::numeric_limits<float>::infinity();
    for (float level : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf}) {
        const FirstOrderCoefficients bass = ToneFilterDesign::Bass(level, 44100);
        const FirstOrderCoefficients flatBass = ToneFilterDesign::Bass(0.0f, 44100);
        // Exact equality: a level that is not finite must end in the very same design as 0 dB. A
        // NaN coefficient would fail too, since NaN equals nothing.
        EXPECT_EQ(bass.b0, flatBass.b0);
        EXPECT_EQ(bass.b1, flatBass.b1);
        EXPECT_EQ(bass.a1, flatBass.a1);
        const FirstOrderCoefficients treble = ToneFilterDesign::Treble(level, 44100);
        const FirstOrderCoefficients flatTreble = ToneFilterDesign::Treble(0.0f, 44100);
        EXPECT_EQ(treble.b0, flatTreble.b0);
        EXPECT_EQ(treble.b1, flatTreble.b1);
        EXPECT_EQ(treble.a1, flatTreble.a1);
    }
}

}  // namespace
}  // namespace sonvia::dsp
