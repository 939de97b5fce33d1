#include <gtest/gtest.h>

#include <vector>

#include "CSource.h"

using namespace sonvia::room;

namespace {

// The fixed-delay path as one slot written and one read per sample.
void ReferenceBlock(std::vector<float>& ring, unsigned& w, unsigned& r, float a, float b, const std::vector<float>& in,
                    const std::vector<float>& filtered, std::vector<float>& out)
{
    for (std::size_t n = 0; n < in.size(); ++n) {
        ring[w] = b * filtered[n] + a * in[n];
        out[n] += ring[r];
        w = (w + 1) & CDelayLine::kMask;
        r = (r + 1) & CDelayLine::kMask;
    }
}

}  // namespace

TEST(RoomFixedDelay, BlocksMatchTheSampleBySampleRingAtEveryDelayAndBlockSize)
{
    const int delays[] = {0, 1, 3, 8, 100, 2047, 2048, 2049, 8191, 8192, 12000, 16376, 16383};
    const int blockSizes[] = {1, 5, 1024, 2048, 8192};
    for (int delay : delays) {
        for (int frames : blockSizes) {
            CSource source{0};
            SOutputChannel& ch = source.outputs[0];
            ch.scale = ch.prevScale = 0.75f;
            ch.scale_1 = ch.prevScale_1 = 0.25f;
            ch.delay = ch.prevDelay = delay;
            source.Initialize(frames);
            std::vector<float> ring = ch.delayLine.buffer;
            unsigned w = ch.delayLine.writeIndex;
            unsigned r = ch.delayLine.readIndex;

            float next = 0.0f;
            // Enough blocks for both positions to wrap round the ring.
            const int blocks = 2 * static_cast<int>(CDelayLine::kLength) / frames + 3;
            for (int block = 0; block < std::min(blocks, 200); ++block) {
                std::vector<float> in(static_cast<std::size_t>(frames)), filtered(in.size());
                for (std::size_t n = 0; n < in.size(); ++n) {
                    in[n] = ++next;
                    filtered[n] = -0.5f * next;
                }
                std::vector<float> out(in.size(), 1.0f), expected(in.size(), 1.0f);
                source.GenerateOutput(in.data(), filtered.data(), 0, out.data());
                ReferenceBlock(ring, w, r, ch.scale, ch.scale_1, in, filtered, expected);
                ASSERT_EQ(expected, out) << "delay " << delay << ", block of " << frames << ", block " << block;
            }
            EXPECT_EQ(w, ch.delayLine.writeIndex);
            EXPECT_EQ(r, ch.delayLine.readIndex);
            EXPECT_EQ(ring, ch.delayLine.buffer);
        }
    }
}
