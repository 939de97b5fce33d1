#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ResampleWholeSteps.h"

using sonvia::motion::ResampleWholeSteps;
using sonvia::motion::WholeStep;
using sonvia::motion::WholeStepOf;

TEST(ResampleWholeSteps, KeepsOrRepeatsWholeSamplesOnly)
{
    const std::vector<float> four = {1, 2, 3, 4};
    const struct {
        float factor;
        std::vector<float> in;
        std::vector<float> out;
    } cases[] = {
        {2.0f, four, {1, 3}},
        {4.0f, four, {1}},
        {3.0f, {1, 2, 3, 4, 5, 6, 7}, {1, 4, 7}},
        {0.5f, {1, 2}, {1, 1, 2, 2}},
        {0.25f, {1, 2}, {1, 1, 1, 1, 2, 2, 2, 2}},
        {0.5f, {7}, {7}},  // a single sample is never repeated
        // 48000 Hz against 44100 Hz and back: neither is a whole step.
        {48000.0f / 44100.0f, four, four},
        {44100.0f / 48000.0f, four, four},
        {1.0f, four, four},
        {1.0e20f, four, {1}},
        {0.0f, four, four},
        {-2.0f, four, four},
        {std::numeric_limits<float>::quiet_NaN(), four, four},
        {2.0f, {}, {}},
        {0.5f, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<float> out = {9};  // appended after what is there
        ResampleWholeSteps(c.in, c.factor, out);
        std::vector<float> expected = {9};
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(out, expected) << "factor " << c.factor << ", " << c.in.size() << " samples";

        // The step's index model tells the same: how many come out, and
        // which sample each one copies.
        const WholeStep step = WholeStepOf(c.factor);
        ASSERT_EQ(c.out.size(), step.Length(c.in.size())) << "factor " << c.factor;
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(c.out[i], c.in[step.Source(i, c.in.size())]) << "factor " << c.factor << ", sample " << i;
    }
}
