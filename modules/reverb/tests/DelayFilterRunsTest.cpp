/*
 * Compares CombFilter and AllPassFilter with plain reference versions that wrap their index at
 * each sample. Both get the same blocks for a grid of delays and block lengths, once with separate
 * buffers and once with the output written over the input. State carries over between the blocks
 * of a case, so a wrong position left by one block can show in a later one.
 */
#include <gtest/gtest.h>

#include "AllPassFilter.h"
#include "CombFilter.h"
#include "FlushDenormal.h"

#include <vector>

using namespace sonvia::dsp;

namespace {

// The filters as one slot read and one written per sample.
struct ReferenceComb {
    std::vector<float> ring = std::vector<float>(CombFilter::kRingLength, 0.0f);
    int write = 0;
    void Process(const float* in, float* out, int frames, int delay, double gain)
    {
        for (int n = 0; n < frames; ++n) {
            const double x = in[n];
            // The mask also wraps negative indices, so the length must be a power of two: write 0
            // with delay 1 reads the last slot. A delay as long as the ring lands on the write
            // slot itself, so the read must come before the write.
            const float old = ring[(write - delay) & (CombFilter::kRingLength - 1)];
            // Equals (1 - gain) * x + gain * old: an input of 1 into an empty ring at gain 0.84
            // stores 0.16.
            ring[write] = FlushDenormal(static_cast<float>(x + gain * (old - x)));
            out[n] = old;
            write = (write + 1) & (CombFilter::kRingLength - 1);
        }
    }
};

struct ReferenceAllPass {
    std::vector<float> line = std::vector<float>(AllPassFilter::kMaxDelay, 0.0f);
    int write = 0;
    void Process(const float* in, float* out, int frames, int delay, double gain)
    {
        for (int n = 0; n < frames; ++n) {
            const double x = in[n];
            const double old = line[(write - delay) & (AllPassFilter::kMaxDelay - 1)];
            // One product serves both the line and the output: 1 into an empty line at gain 0.7
            // stores 0.3 and outputs -0.7.
            const double feed = gain * (old - x);
            line[write] = FlushDenormal(static_cast<float>(x + feed));
            out[n] = static_cast<float>(old + feed);
            write = (write + 1) & (AllPassFilter::kMaxDelay - 1);
        }
    }
};

// Repeatable samples from -1 to 1: counter 1 gives 7919 % 2001 = 1916, thus 0.916. The caller's
// counter runs on across blocks; the largest case reaches 98304, which keeps the product within
// int.
std::vector<float> Block(int frames, int& counter)
{
    std::vector<float> block(static_cast<std::size_t>(frames));
    for (float& sample : block)
        sample = static_cast<float>((++counter * 7919) % 2001 - 1000) / 1000.0f;
    return block;
}

}  // namespace

TEST(DelayFilterRuns, CombMatchesTheSampleBySampleRingInPlaceAndApart)
{
    for (int delay : {1, 3, 4, 5, 100, 1116, 2047, 2048}) {
        for (int frames : {1, 7, 256, 1024, 8192}) {
            for (bool inPlace : {false, true}) {
                CombFilter comb;
                comb.Allocate();
                comb.Configure(delay, 0.84);
                ReferenceComb reference;
                int counter = 0;
                for (int block = 0; block < 12; ++block) {
                    std::vector<float> in = Block(frames, counter), expected(in.size());
                    // The reference goes first, because an in-place run overwrites in.
                    reference.Process(in.data(), expected.data(), frames, delay, 0.84);
                    std::vector<float> out(in.size());
                    float* target = inPlace ? in.data() : out.data();
                    comb.Process(in.data(), target, frames);
                    ASSERT_EQ(expected, inPlace ? in : out) << "delay " << delay << ", block of " << frames;
                }
            }
        }
    }
}

TEST(DelayFilterRuns, AllPassMatchesTheSampleBySampleLineInPlaceAndApart)
{
    for (int delay : {1, 2, 4, 9, 100, 225, 255, 256}) {
        for (int frames : {1, 7, 256, 1024, 8192}) {
            for (bool inPlace : {false, true}) {
                AllPassFilter allPass;
                allPass.Allocate();
                allPass.Configure(delay, 0.7);
                ReferenceAllPass reference;
                int counter = 0;
                for (int block = 0; block < 12; ++block) {
                    std::vector<float> in = Block(frames, counter), expected(in.size());
                    reference.Process(in.data(), expected.data(), frames, delay, 0.7);
                    std::vector<float> out(in.size());
                    float* target = inPlace ? in.data() : out.data();
                    allPass.Process(in.data(), target, frames);
                    // Equality is exact, without a tolerance, so the filter has to round and flush
                    // as the reference does.
                    ASSERT_EQ(expected, inPlace ? in : out) << "delay " << delay << ", block of " << frames;
                }
            }
        }
    }
}
