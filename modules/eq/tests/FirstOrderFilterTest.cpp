/*
 * Checks the history that the first-order filter carries from one block to the next. One test
 * looks at which history is flushed to zero, the other at whether cutting a signal into blocks
 * changes its output.
 */
#include "FirstOrderFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sonvia::dsp {
namespace {

// y[n] = x[n] + 0.5 y[n-1]: the next block starts from half the last output.
constexpr FirstOrderCoefficients kFeedback{1.0, 0.0, -0.5};
// y[n] = x[n-1]: the next block starts with the last input.
constexpr FirstOrderCoefficients kOneSampleDelay{0.0, 1.0, 0.0};

TEST(FirstOrderFilter, FlushesOnlyTinyOutputHistory)
{
    struct Case {
        float last;
        bool flushed;
    };
    for (const Case c : {Case{5e-11f, true}, Case{-5e-11f, true}, Case{2e-10f, false}}) {
        FirstOrderFilter filter;
        std::vector<float> block = {0.0f, 0.0f, 0.0f, c.last};
        filter.Process(kFeedback, block.data(), block.data(), 4);
        // With silent input the first output is half the stored history, so it shows directly
        // whether that was flushed.
        std::vector<float> next(4, 0.0f);
        filter.Process(kFeedback, next.data(), next.data(), 4);
        EXPECT_EQ(next[0], c.flushed ? 0.0f : 0.5f * c.last) << "last output " << c.last;
    }

    // The input history has no threshold: 5e-11 is below it, yet comes back unchanged as the first
    // output of the next block.
    FirstOrderFilter delay;
    std::vector<float> block = {0.0f, 0.0f, 5e-11f};
    delay.Process(kOneSampleDelay, block.data(), block.data(), 3);
    std::vector<float> next(3, 0.0f);
    delay.Process(kOneSampleDelay, next.data(), next.data(), 3);
    EXPECT_EQ(next[0], 5e-11f);
}

TEST(FirstOrderFilter, BlockBoundariesDoNotChangeTheOutput)
{
    // The pole at 0.9 makes the output depend on many earlier samples, so lost history would show.
    const FirstOrderCoefficients c{0.7, -0.3, -0.9};
    std::vector<float> in(300);
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = static_cast<float>((n * 37 % 101) / 50.0 - 1.0);

    FirstOrderFilter whole;
    std::vector<float> expected(in.size());
    whole.Process(c, in.data(), expected.data(), static_cast<int>(in.size()));

    // 300 is no multiple of 7 or 64, so those runs end in shorter blocks of 6 and 44 samples.
    for (int blockLength : {1, 7, 64}) {
        FirstOrderFilter blocked;
        std::vector<float> out(in.size());
        for (std::size_t start = 0; start < in.size(); start += blockLength) {
            const int frames = std::min<int>(blockLength, static_cast<int>(in.size() - start));
            blocked.Process(c, in.data() + start, out.data() + start, frames);
        }
        EXPECT_EQ(out, expected) << "blocks of " << blockLength;
    }
}

}  // namespace
}  // namespace sonvia::dsp
