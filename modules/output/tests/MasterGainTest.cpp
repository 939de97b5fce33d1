/*
 * Checks the factor computed from a decibel volume and a mute flag, with infinity and NaN among
 * the inputs.
 */
#include "MasterGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(MasterGain, DecibelsToLinearGain)
{
    const float inf = std::numeric_limits<float>::infinity();
    // -6 dB is 10^(-6/20) = 0.501187; positive values and NaN are expected to give exactly unity.
    const struct {
        float decibels;
        float gain;
    } cases[] = {
        {1.0f, 1.0f},   // the transport's value before any volume is set
        {0.0f, 1.0f},   {3.0f, 1.0f},    {-6.0f, 0.501187f}, {-20.0f, 0.1f},
        {-60.0f, 0.001f}, {-inf, 0.0f}, {std::nanf(""), 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.gain, MasterGain(c.decibels, false), 1e-6f) << c.decibels << " dB";
}

TEST(MasterGain, MuteSilencesWhateverTheVolume)
{
    for (float decibels : {1.0f, 0.0f, -6.0f})
        EXPECT_EQ(0.0f, MasterGain(decibels, true));
}

}  // namespace
