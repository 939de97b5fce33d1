/*
 * Renders impulses and noise through a Reverb and checks the samples that come out. Expected
 * values come from three sources: onset levels computed from the gains the reverb reports, a
 * double-precision model of the same filters, and a second reverb in a known state. Most tests
 * build their reverb with the same pinned settings and push whole signals through it block by
 * block, so the delay lines carry state from one call to the next. The remaining checks cover
 * bypass, reset, the end of the tail and extreme settings.
 */
#include "Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace sonvia::dsp {
namespace {

constexpr int kRate = 44100;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

Stereo Silence(int length)
{
    return {std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
}

Stereo Impulse(int length)
{
    Stereo s = Silence(length);
    s.left[0] = 1.0f;
    s.right[0] = 1.0f;
    return s;
}

// The same seed gives the same signal on every run, so two renders can be compared sample for
// sample. The unsigned arithmetic wraps at 32 bits by design.
Stereo Noise(int length, std::uint32_t seed)
{
    Stereo s = Silence(length);
    for (int n = 0; n < length; ++n) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and divide to [0, 1), so samples lie in [-0.5,
        // 0.5). The low bits of such a generator repeat after short periods and are dropped.
        s.left[n] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        s.right[n] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return s;
}

// Runs a whole signal (a multiple of the block length) through the reverb.
Stereo Render(Reverb& reverb, const Stereo& in)
{
    Stereo out = Silence(static_cast<int>(in.left.size()));
    // The reverb must have been prepared first, since the step comes from it: a block length of 0
    // would keep this loop from advancing.
    const int block = reverb.BlockLength();
    for (std::size_t start = 0; start < in.left.size(); start += block)
        reverb.Process(in.left.data() + start, in.right.data() + start, out.left.data() + start,
                       out.right.data() + start);
    return out;
}

// The engine's pinned defaults: -15 dB, T60 200 ms, no pre-delay.
Reverb PinnedReverb(int blockLength, float delayMs = 0.0f)
{
    // The settings go in before Prepare, so each test built on this also relies on Prepare keeping
    // them.
    Reverb reverb;
    reverb.SetGain(-15.0f);
    reverb.SetCombT60(200.0f);
    reverb.SetDelay(delayMs);
    EXPECT_EQ(reverb.Prepare(kRate, blockLength), ReverbBlockCheck::Accepted);
    return reverb;
}

// First arrival of comb i: the impulse through both all-passes (g1 g2), then
// (1 - g) of the comb, times the comb's output gain.
double Onset(const Reverb& reverb, Reverb::Side side, int comb)
{
    // An all-pass answers the first sample with -g, so two in series give (-g1)(-g2), which is
    // positive. The sign of the onset is therefore that of the comb's output gain.
    return reverb.AllPassGain(0) * reverb.AllPassGain(1) * (1.0 - reverb.CombGain(comb)) *
           reverb.CombOutputGain(side, comb);
}

TEST(ReverbResponse, ImpulseWithPinnedDefaults)
{
    Reverb reverb = PinnedReverb(2048);
    const Stereo out = Render(reverb, Impulse(4096));

    // The dry signal passes at exactly unity gain, and nothing wet may appear before the shortest
    // comb has filled at 1323 samples.
    EXPECT_EQ(out.left[0], 1.0f);
    EXPECT_EQ(out.right[0], 1.0f);
    for (int n = 1; n < 1323; ++n) {
        ASSERT_EQ(out.left[n], 0.0f) << "sample " << n;
        ASSERT_EQ(out.right[n], 0.0f) << "sample " << n;
    }
    // 0.46416 * 0.78417 * (1 - 0.295521) * 0.17783 is 0.0456; comb 3 is negative on the left and
    // positive on the right.
    EXPECT_NEAR(out.left[1323], -0.0456, 5e-4);
    EXPECT_NEAR(out.right[1323], 0.0456, 5e-4);

    // No other comb contributes at these four samples.
    const int onsets[] = {1984, 1701, 1488, 1323};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out.left[onsets[i]], Onset(reverb, Reverb::kLeft, i), 1e-6) << "comb " << i;
        EXPECT_NEAR(out.right[onsets[i]], Onset(reverb, Reverb::kRight, i), 1e-6) << "comb " << i;
    }
}

struct PreDelayCase {
    float delayMs;
    int blockLength;
    int firstOnset;
};

std::ostream& operator<<(std::ostream& os, const PreDelayCase& c)
{
    return os << "delay " << c.delayMs << " ms, block " << c.blockLength;
}

class ReverbPreDelayResponse : public ::testing::TestWithParam<PreDelayCase> {};

TEST_P(ReverbPreDelayResponse, MovesTheWetOnset)
{
    const PreDelayCase c = GetParam();
    Reverb reverb = PinnedReverb(c.blockLength, c.delayMs);
    const Stereo out = Render(reverb, Impulse(8192));

    // Sample 0 holds the dry impulse and is left out. Comb 3 has the shortest delay, so its onset
    // is the first wet sample.
    for (int n = 1; n < c.firstOnset; ++n)
        ASSERT_EQ(out.left[n], 0.0f) << "sample " << n;
    EXPECT_NEAR(out.left[c.firstOnset], Onset(reverb, Reverb::kLeft, 3), 1e-6);
    EXPECT_NEAR(out.right[c.firstOnset], Onset(reverb, Reverb::kRight, 3), 1e-6);
}

// The pre-delay is the smaller of the requested samples and the block length: 20 ms is 882
// samples, which a block of 256 cuts to 256, while 62.5 ms keeps its 2756 in a block of 8192.
INSTANTIATE_TEST_SUITE_P(Table, ReverbPreDelayResponse,
                         ::testing::Values(PreDelayCase{0.0f, 2048, 1323},
                                           PreDelayCase{20.0f, 2048, 1323 + 882},
                                           PreDelayCase{40.0f, 2048, 1323 + 1764},
                                           PreDelayCase{62.5f, 2048, 1323 + 2048},  // cut to the block
                                           PreDelayCase{20.0f, 256, 1323 + 256},
                                           PreDelayCase{62.5f, 8192, 1323 + 2756}));

// The reverb written straight from its transfer functions, in double, over
// the whole signal at once, with the delays and gains the reverb reports.
std::vector<double> ReferenceSide(const std::vector<float>& x, const Reverb& reverb, Reverb::Side side,
                                  int preDelay)
{
    const std::size_t length = x.size();
    std::vector<double> signal(x.begin(), x.end());
    for (int k = 0; k < Reverb::kAllPassCount; ++k) {
        const std::size_t m = reverb.AllPassDelay(k);
        const double g = reverb.AllPassGain(k);
        std::vector<double> y(length, 0.0);
        // The first m samples have no history, so only the direct term -g * x[n] counts there. The
        // swap below makes this output the input of the next all-pass.
        for (std::size_t n = 0; n < length; ++n)
            y[n] = -g * signal[n] + (n >= m ? signal[n - m] + g * y[n - m] : 0.0);
        signal.swap(y);
    }
    std::vector<double> wet(length, 0.0);
    // The combs run in parallel: each reads the same all-pass output, and their scaled results add
    // up in wet.
    for (int i = 0; i < Reverb::kCombCount; ++i) {
        const std::size_t m = reverb.CombDelay(i);
        const double g = reverb.CombGain(i);
        std::vector<double> y(length, 0.0);
        // A comb has no direct path, so its first m samples stay zero. The factor (1 - g) keeps
        // the gain for a constant input at 1, whatever the decay time.
        for (std::size_t n = m; n < length; ++n)
            y[n] = (1.0 - g) * signal[n - m] + g * y[n - m];
        for (std::size_t n = 0; n < length; ++n)
            wet[n] += reverb.CombOutputGain(side, i) * y[n];
    }
    std::vector<double> out(length);
    for (std::size_t n = 0; n < length; ++n)
        out[n] = x[n] + (n >= static_cast<std::size_t>(preDelay) ? wet[n - preDelay] : 0.0);
    return out;
}

class ReverbBlockSizes : public ::testing::TestWithParam<int> {};

// Noise over three lengths of the pre-delay ring crosses every wrap of every line.
TEST_P(ReverbBlockSizes, MatchesTheTransferFunctionModel)
{
    const int blockLength = GetParam();
    Reverb reverb;
    reverb.SetGain(-3.0f);
    reverb.SetCombT60(1500.0f);
    // 5 ms is 220 samples, below the smallest block of 256, so no block size cuts the pre-delay
    // and one model fits them all.
    reverb.SetDelay(5.0f);
    ASSERT_EQ(reverb.Prepare(kRate, blockLength), ReverbBlockCheck::Accepted);
    ASSERT_EQ(reverb.PreDelaySamples(), 220);

    // The length must stay a multiple of every block length in the table, because Render passes
    // whole blocks only.
    const Stereo in = Noise(3 * Reverb::kMaxDelaySamples, 7u);
    const Stereo out = Render(reverb, in);
    const std::vector<double> left = ReferenceSide(in.left, reverb, Reverb::kLeft, 220);
    const std::vector<double> right = ReferenceSide(in.right, reverb, Reverb::kRight, 220);
    for (std::size_t n = 0; n < in.left.size(); ++n) {
        ASSERT_NEAR(out.left[n], left[n], 2e-5) << "sample " << n;
        ASSERT_NEAR(out.right[n], right[n], 2e-5) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Offered, ReverbBlockSizes, ::testing::Values(256, 1024, 2048, 4096, 8192, 16384));

TEST(ReverbResponse, OnlyAnEnableOfExactlyOneProcesses)
{
    const Stereo in = Noise(2048, 3u);
    // Values near or beyond 1 count as off too, and so does NaN, since it equals nothing.
    for (float item : {1.0f, 0.5f, 0.0f, 2.0f, -1.0f, kNaN}) {
        Reverb reverb = PinnedReverb(2048);
        // The temporary output vectors live until the end of the call, long enough for Process to
        // write to them.
        reverb.Process(in.left.data(), in.right.data(), std::vector<float>(2048).data(),
                       std::vector<float>(2048).data());  // leaves a tail in the lines
        reverb.SetEnable(item);
        EXPECT_EQ(reverb.IsEnabled(), item == 1.0f) << "item " << item;
        const Stereo out = Render(reverb, in);
        if (item == 1.0f) {
            EXPECT_NE(out.left, in.left);
        } else {
            // Exact equality also proves that the tail left by the first block does not leak into
            // the bypassed output.
            EXPECT_EQ(out.left, in.left) << "item " << item;
            EXPECT_EQ(out.right, in.right) << "item " << item;
        }
    }
}

TEST(ReverbResponse, ResetRestartsTheTailFromSilence)
{
    Reverb used = PinnedReverb(2048);
    Render(used, Noise(3 * 2048, 11u));
    // The copy has to be made before Reset, as it must still hold the tail.
    Reverb notReset = used;
    used.Reset();

    const Stereo next = Noise(2048, 5u);
    Reverb fresh = PinnedReverb(2048);
    const Stereo expected = Render(fresh, next);
    const Stereo afterReset = Render(used, next);
    // No setting is applied again after Reset, so a bit-exact match with a fresh reverb shows that
    // Reset clears the lines and keeps the settings.
    EXPECT_EQ(afterReset.left, expected.left);
    EXPECT_EQ(afterReset.right, expected.right);
    // Guards the two checks above: had the first render left no tail, they would pass even if
    // Reset did nothing.
    EXPECT_NE(Render(notReset, next).left, expected.left);
}

TEST(ReverbResponse, TailDecaysToExactSilenceWithoutSubnormals)
{
    Reverb reverb = PinnedReverb(2048);
    const int blocks = 130;  // about six seconds
    const Stereo out = Render(reverb, Impulse(blocks * 2048));
    // The slowest comb loses about 10.6 dB per 30 ms loop, so the tail crosses the subnormal range
    // of float after some two seconds, well inside the render.
    for (std::size_t n = 0; n < out.left.size(); ++n) {
        ASSERT_NE(std::fpclassify(out.left[n]), FP_SUBNORMAL) << "sample " << n;
        ASSERT_NE(std::fpclassify(out.right[n]), FP_SUBNORMAL) << "sample " << n;
    }
    // Exact zero is a real demand: in float, the smallest subnormal times 0.784 rounds back to
    // itself, so an all-pass loop without a flush could hold it forever.
    for (std::size_t n = out.left.size() - 2048; n < out.left.size(); ++n) {
        ASSERT_EQ(out.left[n], 0.0f) << "sample " << n;
        ASSERT_EQ(out.right[n], 0.0f) << "sample " << n;
    }
}

struct UnsafeCase {
    float gainDb;
    float delayMs;
    float t60Ms;
    float intensity;
};

std::ostream& operator<<(std::ostream& os, const UnsafeCase& c)
{
    return os << "gain " << c.gainDb << ", delay " << c.delayMs << ", T60 " << c.t60Ms << ", intensity "
              << c.intensity;
}

class ReverbUnsafeValues : public ::testing::TestWithParam<UnsafeCase> {};

TEST_P(ReverbUnsafeValues, OutputStaysFiniteAndBounded)
{
    const UnsafeCase c = GetParam();
    Reverb reverb;
    reverb.SetGain(c.gainDb);
    reverb.SetDelay(c.delayMs);
    reverb.SetCombT60(c.t60Ms);
    reverb.SetIntensity(c.intensity);
    ASSERT_EQ(reverb.Prepare(kRate, 2048), ReverbBlockCheck::Accepted);
    // 40960 samples are about 31 rounds of the shortest comb, enough for a loop gain above 1 to
    // grow far past the bound. T60 = -100 would give comb 3 a gain of 10^(90/130), about 4.9.
    const Stereo out = Render(reverb, Noise(20 * 2048, 13u));
    for (std::size_t n = 0; n < out.left.size(); ++n) {
        // NaN and infinity fail this comparison as well, so no separate check for finite values is
        // needed.
        ASSERT_LT(std::fabs(out.left[n]), 10.0f) << "sample " << n;
        ASSERT_LT(std::fabs(out.right[n]), 10.0f) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReverbUnsafeValues,
                         ::testing::Values(UnsafeCase{6.0f, 0.0f, 20.0f, 0.0f},  // decay shorter than a loop
                                           UnsafeCase{6.0f, 0.0f, 0.0f, 0.0f},
                                           UnsafeCase{6.0f, 0.0f, -100.0f, 0.21f},
                                           UnsafeCase{6.0f, 0.0f, kNaN, 0.0f},
                                           UnsafeCase{kNaN, 10.0f, 200.0f, 0.0f},
                                           UnsafeCase{-15.0f, kNaN, 200.0f, kNaN}));

}  // namespace
}  // namespace sonvia::dsp
