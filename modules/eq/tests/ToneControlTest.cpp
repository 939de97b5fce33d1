/*
 * Checks the tone control as a whole: when it copies, its flat gain, the balance, the coefficients
 * at each sample rate and the separation of channels. Noise makes repeatable signals and Render
 * feeds them through in blocks. Several tests copy a configured ToneControl, which copies its
 * levels and histories too, so that two runs start from the same state.
 */
#include "ToneControl.h"
#include "ToneFilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace sonvia::dsp {
namespace {

constexpr int kBlock = 1024;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> Noise(int length, std::uint32_t seed)
{
    std::vector<float> out(length);
    for (float& sample : out) {
        // The unsigned arithmetic wraps at 32 bits, so a given seed yields the same signal
        // everywhere.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; divided by 2^24 and shifted they lie from -0.5 up
        // to but not including 0.5.
        sample = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs one channel's whole signal through the control, block by block.
Stereo Render(ToneControl& tone, int channel, const std::vector<float>& left, const std::vector<float>& right)
{
    Stereo out{std::vector<float>(left.size()), std::vector<float>(right.size())};
    // Each call takes a full kBlock, so the signals must be whole multiples of it, and right as
    // long as left.
    for (std::size_t start = 0; start < left.size(); start += kBlock)
        tone.Process(channel, left.data() + start, right.data() + start, out.left.data() + start,
                     out.right.data() + start, kBlock);
    return out;
}

TEST(ToneControl, CopiesUnlessTheEnableIsAbove0)
{
    const std::vector<float> left = Noise(2 * kBlock, 1u);
    const std::vector<float> right = Noise(2 * kBlock, 2u);
    struct Case {
        bool setEnable;
        float item;
        bool enabled;
    };
    // The first case never calls SetEnable and so covers the default. NaN counts as off because it
    // is not greater than 0.
    for (const Case c : {Case{false, 0.0f, false}, Case{true, 0.0f, false}, Case{true, -1.0f, false},
                         Case{true, kNaN, false}, Case{true, 0.5f, true}, Case{true, 1.0f, true}}) {
        ToneControl tone;
        // Levels far from flat make sure that filtering by mistake could not pass for a copy.
        tone.SetBassLevel(9.0f);
        tone.SetTrebleLevel(-4.0f);
        tone.SetBalanceLevel(10.0f);
        // Needed for the enabled cases: without histories the channel would be copied even when
        // switched on.
        tone.Prepare(44100, 1);
        if (c.setEnable)
            tone.SetEnable(c.item);
        EXPECT_EQ(tone.IsEnabled(), c.enabled) << "item " << c.item;
        const Stereo out = Render(tone, 0, left, right);
        if (c.enabled) {
            EXPECT_NE(out.left, left) << "item " << c.item;
        } else {
            EXPECT_EQ(out.left, left) << "item " << c.item;
            EXPECT_EQ(out.right, right) << "item " << c.item;
        }
    }
}

TEST(ToneControl, FlatLevelsScaleByMinusPoly)
{
    ToneControl tone;
    tone.SetEnable(1.0f);
    tone.Prepare(44100, 1);
    const std::vector<float> left = Noise(4 * kBlock, 3u);
    const std::vector<float> right = Noise(4 * kBlock, 4u);
    const Stereo out = Render(tone, 0, left, right);
    for (std::size_t n = 0; n < left.size(); ++n) {
        // At 0 dB the bass stage gives -1 and the treble stage gives its polynomial's constant
        // term 0.9924, so the product is -0.9924.
        ASSERT_NEAR(out.left[n], -0.9924f * left[n], 1e-6f) << "sample " << n;
        ASSERT_NEAR(out.right[n], -0.9924f * right[n], 1e-6f) << "sample " << n;
    }
}

struct BalanceCase {
    float levelDb;
    float leftGain;
    float rightGain;
};

// Lets a failing case be printed by its level.
std::ostream& operator<<(std::ostream& os, const BalanceCase& c)
{
    return os << "balance " << c.levelDb << " dB";
}

class ToneBalance : public ::testing::TestWithParam<BalanceCase> {};

// The balance lowers one side by its level and leaves the filtering alone.
TEST_P(ToneBalance, LowersOneSideByItsLevel)
{
    const BalanceCase c = GetParam();
    ToneControl reference;
    reference.SetEnable(1.0f);
    reference.SetBassLevel(6.0f);
    reference.SetTrebleLevel(-3.0f);
    reference.Prepare(44100, 1);
    // Copied after Prepare, so both have the same coefficients and silent histories and can differ
    // only in the balance.
    ToneControl balanced = reference;
    balanced.SetBalanceLevel(c.levelDb);
    EXPECT_NEAR(balanced.LeftGain(), c.leftGain, 1e-5f);
    EXPECT_NEAR(balanced.RightGain(), c.rightGain, 1e-5f);

    const std::vector<float> signal = Noise(3 * kBlock, 5u);
    const Stereo expected = Render(reference, 0, signal, signal);
    const Stereo out = Render(balanced, 0, signal, signal);
    for (std::size_t n = 0; n < signal.size(); ++n) {
        ASSERT_NEAR(out.left[n], balanced.LeftGain() * expected.left[n], 1e-6f) << "sample " << n;
        ASSERT_NEAR(out.right[n], balanced.RightGain() * expected.right[n], 1e-6f) << "sample " << n;
    }
}

// Exactly 3 and -3 still belong to the dead zone. Just past it the gain drops at once: 3.01 dB
// gives 10^(-3.01/20), about 0.70713. NaN leaves both sides at 1.
INSTANTIATE_TEST_SUITE_P(Table, ToneBalance,
                         ::testing::Values(BalanceCase{0.0f, 1.0f, 1.0f}, BalanceCase{3.0f, 1.0f, 1.0f},
                                           BalanceCase{-3.0f, 1.0f, 1.0f}, BalanceCase{kNaN, 1.0f, 1.0f},
                                           BalanceCase{6.0f, 1.0f, 0.50119f},
                                           BalanceCase{-6.0f, 0.50119f, 1.0f},
                                           BalanceCase{3.01f, 1.0f, 0.70713f}));

TEST(ToneControl, LevelsBeforeTheFirstRunUse44100)
{
    ToneControl tone;
    EXPECT_EQ(tone.SampleRate(), 44100);
    tone.SetBassLevel(6.0f);
    tone.SetTrebleLevel(6.0f);
    // A positive level moves the two poles in opposite directions, bass down to about 150 Hz and
    // treble up to about 3991 Hz.
    const double bassCorner = 300.0 * std::pow(10.0, -6.0 / 20.0);
    const double trebleCorner = 2000.0 * std::pow(10.0, 6.0 / 20.0);
    EXPECT_NEAR(tone.BassCoefficients().a1, -std::exp(-2.0 * M_PI * bassCorner / 44100.0), 1e-7);
    EXPECT_NEAR(tone.TrebleCoefficients().a1, -std::exp(-2.0 * M_PI * trebleCorner / 44100.0), 1e-7);

    // The levels are not set again, so this shows that Prepare redesigns both stages from the
    // stored ones.
    tone.Prepare(48000, 2);
    EXPECT_EQ(tone.SampleRate(), 48000);
    EXPECT_NEAR(tone.BassCoefficients().a1, -std::exp(-2.0 * M_PI * bassCorner / 48000.0), 1e-7);
    EXPECT_NEAR(tone.TrebleCoefficients().a1, -std::exp(-2.0 * M_PI * trebleCorner / 48000.0), 1e-7);
    // b1 holds the fixed zero at 300 Hz, whatever the level. It is computed in double throughout,
    // hence a tighter tolerance than for the poles, whose corner passes through float.
    EXPECT_NEAR(tone.BassCoefficients().b1, std::exp(-2.0 * M_PI * 300.0 / 48000.0), 1e-9);
}

TEST(ToneControl, EachChannelKeepsItsOwnHistory)
{
    const std::vector<float> a = Noise(3 * kBlock, 6u);
    const std::vector<float> b = Noise(3 * kBlock, 7u);
    ToneControl single;
    single.SetEnable(1.0f);
    single.SetBassLevel(10.0f);
    single.SetTrebleLevel(5.0f);
    ToneControl shared = single;
    single.Prepare(44100, 1);
    shared.Prepare(44100, 2);
    // Copied before anything is rendered, so the second reference also starts from silence.
    ToneControl singleB = single;
    const Stereo expectedA = Render(single, 0, a, b);
    // The sides are swapped for the second signal, so neither the two channels nor the two sides
    // of one channel get the same input, and a shared history would show.
    const Stereo expectedB = Render(singleB, 0, b, a);

    // Channels interleaved block by block, as the module runs them.
    Stereo outA{std::vector<float>(a.size()), std::vector<float>(a.size())};
    Stereo outB = outA;
    for (std::size_t start = 0; start < a.size(); start += kBlock) {
        shared.Process(0, a.data() + start, b.data() + start, outA.left.data() + start,
                       outA.right.data() + start, kBlock);
        shared.Process(1, b.data() + start, a.data() + start, outB.left.data() + start,
                       outB.right.data() + start, kBlock);
    }
    // The comparison is exact because interleaving must not alter even the rounding of a channel's
    // output.
    EXPECT_EQ(outA.left, expectedA.left);
    EXPECT_EQ(outA.right, expectedA.right);
    EXPECT_EQ(outB.left, expectedB.left);
    EXPECT_EQ(outB.right, expectedB.right);
}

}  // namespace
}  // namespace sonvia::dsp
