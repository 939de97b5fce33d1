/*
 * Checks the numbers a Reverb derives from its settings, without rendering any audio: delay
 * lengths, filter gains, signed output gains and the shifts caused by intensity. The tests call
 * Prepare and the setters, then read the results back through getters. Gain, delay and intensity
 * cases come from two tables, each run through one test body. Expected lengths are milliseconds
 * times the rate in kHz, cut down to whole samples and held at a limit, so a changed constant or
 * rounding rule shows up here.
 */
#include "Reverb.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>

namespace sonvia::dsp {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The ASSERT macros cannot be used in a function that returns a value, so a refused Prepare is
// recorded with EXPECT and the test carries on.
Reverb PreparedReverb(int sampleRate = 44100, int blockLength = 2048)
{
    Reverb reverb;
    EXPECT_EQ(reverb.Prepare(sampleRate, blockLength), ReverbBlockCheck::Accepted);
    return reverb;
}

TEST(ReverbFilterDesign, DelaysAndGainsAt44100)
{
    Reverb reverb = PreparedReverb();
    EXPECT_EQ(reverb.AllPassDelay(0), 220);
    EXPECT_EQ(reverb.AllPassDelay(1), 74);
    // Both gains fit 10^(-3d / (T - d)) with T = 50 ms: d = 5 ms gives 10^(-15/45) = 0.46416, and
    // d = 1.7 ms gives 10^(-5.1/48.3) = 0.78417.
    EXPECT_NEAR(reverb.AllPassGain(0), 0.46416, 1e-5);
    EXPECT_NEAR(reverb.AllPassGain(1), 0.78417, 1e-5);

    // The fraction is dropped, not rounded: 45 ms times 44.1 is 1984.5, which becomes 1984.
    const std::array<int, 4> delays = {1984, 1701, 1488, 1323};
    // The same formula with d = 45 ms and T60 = 200 ms gives 10^(-135/155) = 0.134596. 30 ms at
    // 200 and 45 ms at 300 have the same ratio d / (T60 - d), hence 0.295521 in both tables.
    const std::array<double, 4> gains200 = {0.134596, 0.191949, 0.246024, 0.295521};
    const std::array<double, 4> gains300 = {0.295521, 0.360892, 0.416599, 0.464159};
    reverb.SetCombT60(200.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reverb.CombDelay(i), delays[i]) << "comb " << i;
        EXPECT_NEAR(reverb.CombGain(i), gains200[i], 1e-6) << "comb " << i;
    }
    reverb.SetCombT60(300.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reverb.CombDelay(i), delays[i]) << "comb " << i;
        EXPECT_NEAR(reverb.CombGain(i), gains300[i], 1e-6) << "comb " << i;
    }
}

TEST(ReverbFilterDesign, SettingsBeforePrepareUse44100ThenTheRunsRate)
{
    Reverb reverb;
    reverb.SetDelay(20.0f);
    EXPECT_EQ(reverb.SampleRate(), 44100);
    EXPECT_EQ(reverb.PreDelaySamples(), 882);
    EXPECT_EQ(reverb.CombDelay(3), 1323);

    // Prepare has to work the samples out again from the kept milliseconds: 20 ms was 882 samples
    // at 44100 and is 960 at 48000.
    ASSERT_EQ(reverb.Prepare(48000, 2048), ReverbBlockCheck::Accepted);
    EXPECT_EQ(reverb.PreDelaySamples(), 960);
    // The longest comb is held at the comb limit of 2048 samples.
    const std::array<int, 4> delays = {2048, 1851, 1620, 1440};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reverb.CombDelay(i), delays[i]) << "comb " << i;

    ASSERT_EQ(reverb.Prepare(96000, 2048), ReverbBlockCheck::Accepted);
    EXPECT_EQ(reverb.AllPassDelay(0), 256);  // 480 samples held at the all-pass limit
    EXPECT_EQ(reverb.AllPassDelay(1), 163);
}

// A decay no longer than a comb's loop would make the loop gain reach or pass 1.
TEST(ReverbFilterDesign, CombGainsStayBelowOneForAnyDecayTime)
{
    Reverb reverb = PreparedReverb();
    const std::array<double, 4> combDelayMs = {45.0, 45.0 * 6.0 / 7.0, 33.75, 30.0};
    // Unguarded, the gain formula passes 1 as soon as T60 drops below d: T60 = 0 gives 10^3, and
    // T60 = -10 with d = 45 gives 10^(135/55), about 285.
    for (float t60 : {-10.0f, 0.0f, 20.0f, 30.0f, 40.0f, 45.0f, 46.0f, 1.0e6f, kNaN}) {
        reverb.SetCombT60(t60);
        for (int i = 0; i < 4; ++i) {
            const double gain = reverb.CombGain(i);
            EXPECT_GE(gain, 0.0) << "T60 " << t60 << " comb " << i;
            EXPECT_LT(gain, 1.0) << "T60 " << t60 << " comb " << i;
            // The negated comparison also sends NaN into this branch, because NaN compares false;
            // a plain "t60 <= delay" would let it slip past the zero check.
            if (!(t60 > combDelayMs[i] + 1e-4)) {
                EXPECT_EQ(gain, 0.0) << "T60 " << t60 << " comb " << i;
            }
        }
    }
}

struct LevelCase {
    float gainDb;
    float intensity;
    double combMagnitude;
    double gainAdjust;
    double shiftCode;
};

// GoogleTest finds this operator through the namespace of its argument and uses it to name the
// failing case.
std::ostream& operator<<(std::ostream& os, const LevelCase& c)
{
    return os << "gain " << c.gainDb << " dB, intensity " << c.intensity;
}

class ReverbLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ReverbLevel, SetsSignedCombOutputGainsAndGainAdjust)
{
    const LevelCase c = GetParam();
    Reverb reverb = PreparedReverb();
    reverb.SetIntensity(c.intensity);
    reverb.SetGain(c.gainDb);

    // Combs 0 and 1 have the same sign on both sides, combs 2 and 3 opposite signs, so left and
    // right differ although the magnitudes match.
    const std::array<int, 4> leftSigns = {1, -1, 1, -1};
    const std::array<int, 4> rightSigns = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(reverb.CombOutputGain(Reverb::kLeft, i), leftSigns[i] * c.combMagnitude, 2e-5)
            << "left comb " << i;
        EXPECT_NEAR(reverb.CombOutputGain(Reverb::kRight, i), rightSigns[i] * c.combMagnitude, 2e-5)
            << "right comb " << i;
    }
    EXPECT_NEAR(reverb.GainAdjust(), c.gainAdjust, 1e-5);
    EXPECT_EQ(reverb.LevelShift().code, c.shiftCode);
}

// Magnitudes are 10^(dB/20). Intensity 0.21 adds 6 dB where 0.2 adds nothing: -15 + 6 = -9 dB
// gives 0.354813. The shift is added after +6 dB has been reduced: 4.002 + 6 = 10.002 dB gives
// 3.16301.
INSTANTIATE_TEST_SUITE_P(
    Table, ReverbLevel,
    ::testing::Values(LevelCase{-15.0f, 0.0f, 0.17783, 1.0, 0.0},
                      LevelCase{6.0f, 0.0f, 1.58526, 0.79424, 0.0},  // +6 dB counts as 4.002 dB
                      LevelCase{0.0f, 0.0f, 1.0, 1.0, 0.0},
                      LevelCase{-15.0f, 0.2f, 0.17783, 1.0, 0.0},
                      LevelCase{-15.0f, 0.21f, 0.354813, 1.0, 3.0},  // intensity leaves Gain Adjust
                      LevelCase{-15.0f, -0.21f, 0.0891251, 1.0, -3.0},
                      LevelCase{6.0f, 0.21f, 3.16301, 0.79424, 3.0},
                      LevelCase{kNaN, 0.0f, 0.0, 1.0, 0.0}));  // not a number mutes the wet signal

struct DelayCase {
    float delayMs;
    float intensity;
    double shiftedMs;  // NaN: not checked
    double shiftCode;
    int samples;
};

std::ostream& operator<<(std::ostream& os, const DelayCase& c)
{
    return os << "delay " << c.delayMs << " ms, intensity " << c.intensity;
}

class ReverbPreDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ReverbPreDelay, AppliesIntensityAndLimits)
{
    const DelayCase c = GetParam();
    Reverb reverb = PreparedReverb();
    reverb.SetDelay(c.delayMs);
    reverb.SetIntensity(c.intensity);
    // EXPECT_NEAR against NaN would fail, so rows without a usable expectation have to skip it.
    if (!std::isnan(c.shiftedMs)) {
        EXPECT_NEAR(reverb.DelayShift().after, c.shiftedMs, 1e-3);
    }
    EXPECT_EQ(reverb.DelayShift().code, c.shiftCode);
    EXPECT_EQ(reverb.PreDelaySamples(), c.samples);
}

// Samples are taken after the shift: 34.25 ms times 44.1 is 1510.4, so 1510. The 16384 limit
// applies to samples only; the 1000 ms row still reports 1000 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, ReverbPreDelay,
    ::testing::Values(DelayCase{20.0f, 0.0f, 20.0, 0.0, 882},
                      DelayCase{20.0f, 0.2f, 20.0, 0.0, 882},
                      DelayCase{20.0f, -0.2f, 20.0, 0.0, 882},
                      DelayCase{20.0f, 0.21f, 34.25, 3.0, 1510},
                      DelayCase{20.0f, -0.21f, 8.1589, -3.0, 359},
                      DelayCase{0.0f, -0.21f, 0.0, -3.0, 0},  // negative after the shift
                      DelayCase{20.0f, kNaN, 20.0, 0.0, 882},
                      DelayCase{40.0f, 0.0f, 40.0, 0.0, 1764},
                      DelayCase{62.5f, 0.0f, 62.5, 0.0, 2756},  // cut to the block in Process
                      DelayCase{1000.0f, 0.0f, 1000.0, 0.0, 16384},
                      DelayCase{1.0e30f, 0.0f, std::nan(""), 0.0, 16384},
                      DelayCase{-5.0f, 0.0f, 0.0, 0.0, 0},
                      DelayCase{kNaN, 0.0f, std::nan(""), 0.0, 0}));

}  // namespace
}  // namespace sonvia::dsp
