/*
 * Sends a unit impulse through the all-pass and the comb and compares the output with the
 * closed-form response of each filter. The signal is cut into blocks of a chosen length, so the
 * cases also cover echoes that arrive several calls later or within the same call.
 */
#include "AllPassFilter.h"
#include "CombFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace sonvia::dsp {
namespace {

struct DelayCase {
    int delay;
    double gain;
    int blockLength;
};

std::ostream& operator<<(std::ostream& os, const DelayCase& c)
{
    return os << "delay " << c.delay << ", gain " << c.gain << ", block " << c.blockLength;
}

// Runs a unit impulse through a filter in blocks of the given length.
template <typename Filter>
std::vector<float> ImpulseResponse(Filter& filter, int length, int blockLength)
{
    std::vector<float> in(length, 0.0f);
    in[0] = 1.0f;
    // -99 lies far outside either response, so a sample the filter fails to write is caught.
    std::vector<float> out(length, -99.0f);
    for (int start = 0; start < length; start += blockLength) {
        // The last block may be shorter: 451 samples in blocks of 32 end with one of 3.
        const int frames = std::min(blockLength, length - start);
        filter.Process(in.data() + start, out.data() + start, frames);
    }
    return out;
}

class AllPassResponse : public ::testing::TestWithParam<DelayCase> {};

// (z^-M - g) / (1 - g z^-M): -g at 0, then (1 - g^2) g^(k-1) at every k M.
TEST_P(AllPassResponse, FollowsItsTransferFunctionAcrossBlocks)
{
    const DelayCase c = GetParam();
    AllPassFilter filter;
    filter.Allocate();
    filter.Configure(c.delay, c.gain);
    const int length = 6 * std::max(c.delay, 1) + 7;
    const std::vector<float> h = ImpulseResponse(filter, length, c.blockLength);

    for (int n = 0; n < length; ++n) {
        double expected = 0.0;
        // Delay 0 needs its own branch: the transfer function collapses to 1, and n % 0 is
        // undefined. Sample 0 is also settled before the modulo, as 0 % M is 0 like an echo
        // position.
        if (c.delay == 0)
            expected = n == 0 ? 1.0 : 0.0;
        else if (n == 0)
            expected = -c.gain;
        else if (n % c.delay == 0)
            expected = (1.0 - c.gain * c.gain) * std::pow(c.gain, n / c.delay - 1);
        // For delay 74 and gain 0.78417 this expects -0.78417 at 0, 0.38508 at 74 and 0.30197 at
        // 148.
        ASSERT_NEAR(h[n], expected, 1e-6) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, AllPassResponse,
                         ::testing::Values(DelayCase{74, 0.78417, 32},    // block shorter than the delay
                                           DelayCase{220, 0.46416, 256},  // the longer all-pass
                                           DelayCase{74, 0.78417, 1000},
                                           DelayCase{256, 0.5, 100},  // delay as long as the line
                                           DelayCase{0, 0.5, 64}));

class CombResponse : public ::testing::TestWithParam<DelayCase> {};

// (1 - g) z^-M / (1 - g z^-M): (1 - g) g^(k-1) at every k M.
TEST_P(CombResponse, FollowsItsTransferFunctionAcrossBlocks)
{
    const DelayCase c = GetParam();
    CombFilter filter;
    filter.Allocate();
    filter.Configure(c.delay, c.gain);
    // Covers five echoes, the last at 5 * delay, and two samples beyond it.
    const int length = 5 * c.delay + 3;
    const std::vector<float> h = ImpulseResponse(filter, length, c.blockLength);

    for (int n = 0; n < length; ++n) {
        double expected = 0.0;
        // Sample 0 must stay silent although 0 % delay is 0. The modulo needs a delay of at least
        // 1. For delay 1323 and gain 0.295521 the first echoes are 0.70448 at 1323 and 0.20819 at
        // 2646.
        if (n > 0 && n % c.delay == 0)
            expected = (1.0 - c.gain) * std::pow(c.gain, n / c.delay - 1);
        ASSERT_NEAR(h[n], expected, 1e-6) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, CombResponse,
                         ::testing::Values(DelayCase{1323, 0.295521, 256},
                                           DelayCase{1984, 0.9, 8192},  // block longer than the ring
                                           DelayCase{2048, 0.7, 1000}));

}  // namespace
}  // namespace sonvia::dsp
