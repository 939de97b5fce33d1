/*
 * Checks the bank of one-pole low-pass filters, one state per source: its coefficients, its
 * response at both ends of the spectrum, and when history is kept, flushed or dropped. Most tests
 * share a fixture with a two-source bank; the last one compares whole blocks with a plain
 * recursion in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "CHeadShadow.h"

using namespace sonvia::room;

namespace {

constexpr int kBlock = 64;

struct RoomHeadShadow : ::testing::Test {
    RoomHeadShadow()
    {
        bank.Initialize(2, kBlock);
        bank.CalculateFilterCoeffs(0.0875f, 343.0f, 44100.0f);
    }

    // Runs blocks of a signal through source 0 and returns the last block.
    std::vector<float> Run(int blocks, float (*signal)(int))
    {
        std::vector<float> in(kBlock);
        for (int b = 0; b < blocks; ++b) {
            // The index runs on across blocks, so Alternating keeps its phase at block borders.
            for (int n = 0; n < kBlock; ++n)
                in[n] = signal(b * kBlock + n);
            bank.Filter(0, in.data());
        }
        const float* out = bank.Output(0);
        // Returned as a copy, so filtering again does not change a result already taken.
        return std::vector<float>(out, out + kBlock);
    }

    CHeadShadow bank{2};
};

float Constant(int) { return 1.0f; }
float Alternating(int n) { return n % 2 == 0 ? 1.0f : -1.0f; }
float Silence(int) { return 0.0f; }

}  // namespace

TEST_F(RoomHeadShadow, CoefficientsAt44100Hz)
{
    EXPECT_DOUBLE_EQ(bank.Feedback()[0], 1.0);
    // The values are -44/46 and 1/46: 343 / (2 * 0.0875) = 1960 and 2 * 44100 / 1960 = 45, which
    // gives (1 - 45) / (1 + 45) and 1 / (1 + 45). The gain for a constant is then (2/46) / (1 -
    // 44/46) = 1, and equal feedforward terms cancel an alternating signal.
    EXPECT_NEAR(bank.Feedback()[1], -0.9565217, 1e-7);
    EXPECT_NEAR(bank.Feedforward()[0], 0.0217391, 1e-7);
    EXPECT_DOUBLE_EQ(bank.Feedforward()[1], bank.Feedforward()[0]);
}

TEST_F(RoomHeadShadow, PassesDirectCurrentAndStopsHalfTheSampleRate)
{
    // 20 blocks are 1280 samples, long enough for the start-up error, which shrinks by 44/46 a
    // sample, to vanish.
    EXPECT_NEAR(Run(20, Constant).back(), 1.0f, 1e-4f);

    // A new bank, because the old one still holds the history of the constant signal.
    CHeadShadow fresh(2);
    fresh.Initialize(1, kBlock);
    fresh.CalculateFilterCoeffs(0.0875f, 343.0f, 44100.0f);
    bank = fresh;
    EXPECT_NEAR(Run(20, Alternating).back(), 0.0f, 1e-4f);
}

TEST_F(RoomHeadShadow, SourcesKeepSeparateStates)
{
    Run(20, Constant);
    std::vector<float> silence(kBlock, 0.0f);
    bank.Filter(1, silence.data());
    EXPECT_EQ(bank.Output(1)[kBlock - 1], 0.0f);
    // Source 0's output must also survive the filtering of source 1.
    EXPECT_NEAR(bank.Output(0)[kBlock - 1], 1.0f, 1e-4f);
}

TEST_F(RoomHeadShadow, DecayedHistoryIsFlushedToExactZero)
{
    // After 63 further samples an impulse has decayed to about 0.0027 of its size: 2.7e-12 for the
    // first case, below the 1e-10 limit used in the recursion test, and 0.0027 for the second, far
    // above it.
    const struct {
        float impulse;
        bool silentAfter;
    } cases[] = {{1e-9f, true}, {1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impulse);
        CHeadShadow fresh(2);
        fresh.Initialize(1, kBlock);
        fresh.CalculateFilterCoeffs(0.0875f, 343.0f, 44100.0f);
        std::vector<float> in(kBlock, 0.0f);
        in[0] = c.impulse;
        fresh.Filter(0, in.data());
        // The tail must still be non-zero here: flushing affects the history carried into the next
        // block, not the samples already put out.
        ASSERT_NE(fresh.Output(0)[kBlock - 1], 0.0f);

        in[0] = 0.0f;
        fresh.Filter(0, in.data());
        EXPECT_EQ(fresh.Output(0)[0] == 0.0f, c.silentAfter);
    }
}

TEST_F(RoomHeadShadow, HistorySurvivesReinitializingAtTheSameSizeButNotUninitialize)
{
    Run(20, Constant);
    bank.Initialize(2, kBlock);
    std::vector<float> ones(kBlock, 1.0f);
    bank.Filter(0, ones.data());
    // Had the history been cleared, the first sample would be only 0.0217, as it is after
    // Uninitialize below.
    EXPECT_NEAR(bank.Output(0)[0], 1.0f, 1e-4f);

    bank.Uninitialize();
    EXPECT_EQ(bank.SourceCount(), 0);
    EXPECT_EQ(bank.Output(0), nullptr);
    // The coefficients are not calculated again, so the last check also shows that they outlive
    // Uninitialize.
    bank.Initialize(2, kBlock);
    bank.Filter(0, ones.data());
    EXPECT_NEAR(bank.Output(0)[0], 0.0217391f, 1e-6f);
}

TEST_F(RoomHeadShadow, SourceIndexOutsideTheBankIsIgnored)
{
    std::vector<float> ones(kBlock, 1.0f);
    bank.Filter(2, ones.data());
    bank.Filter(-1, ones.data());
    EXPECT_EQ(bank.Output(2), nullptr);
    EXPECT_EQ(bank.Output(-1), nullptr);
    // Silence from source 0 shows that the rejected calls did not reach its state.
    EXPECT_EQ(Run(1, Silence).back(), 0.0f);
}

TEST(RoomHeadShadowRuns, BlocksMatchTheSampleBySampleRecursion)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    // Blocks of runs of eight, with a few left over, and shorter than one run.
    for (int frames : {64, 256, 1000, 1003, 2048, 8192, 5}) {
        SCOPED_TRACE(frames);
        CHeadShadow bank(2);
        bank.Initialize(1, frames);
        bank.CalculateFilterCoeffs(0.0875f, 343.0f, 44100.0f);
        // Taken from the bank, so this test judges the recursion alone and not the coefficients.
        const double b0 = bank.Feedforward()[0], b1 = bank.Feedforward()[1], a1 = bank.Feedback()[1];
        double previousIn = 0.0, previousOut = 0.0;
        long long same = 0, total = 0;
        std::vector<float> in(static_cast<std::size_t>(frames));
        for (int block = 0; block < 30; ++block) {
            // Loud, then quiet enough for the history to be flushed, then loud.
            const float level = block % 10 == 9 ? 0.0f : 1.0f;
            for (float& v : in)
                v = level * sample(random);
            bank.Filter(0, in.data());
            for (int n = 0; n < frames; ++n) {
                const double current = (previousIn * b1 + in[n] * b0) - previousOut * a1;
                previousIn = in[n];
                previousOut = current;
                const float expected = static_cast<float>(current);
                const float got = bank.Output(0)[n];
                same += got == expected ? 1 : 0;
                ++total;
                // Allows one float step at the size of expected. Stepping towards 1 gives a
                // positive tolerance because the outputs stay below 1: the inputs do, and the
                // filter's response is positive and sums to 1.
                ASSERT_LE(std::fabs(got - expected), std::nextafter(std::fabs(expected), 1.0f) - std::fabs(expected))
                    << "block " << block << ", sample " << n;
            }
            // Mirrors the bank's flush, between blocks only. A silent block of 1000 shrinks the
            // history by about 5e-20 and triggers it; one of 64 leaves about 0.06 of it.
            if (std::fabs(previousOut) < 1e-10)
                previousOut = 0.0;
        }
        // Rounding in double reaches a float output only by rare chance.
        EXPECT_GE(static_cast<double>(same), 0.999 * static_cast<double>(total));
    }
}
