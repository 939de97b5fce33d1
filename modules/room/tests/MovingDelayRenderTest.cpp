#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "CSource.h"

using namespace sonvia::room;

namespace {

// One path's block as one slot written and one read per sample, the delay
// moving by single repeated or skipped samples spread over the block.
struct ReferencePath {
    std::vector<float> ring;
    unsigned w = 0;
    unsigned r = 0;
    int pending = 0;

    void Block(const SOutputChannel& ch, bool limited, const std::vector<float>& in, const std::vector<float>& filtered,
               std::vector<float>& out)
    {
        const int frames = static_cast<int>(in.size());
        constexpr unsigned mask = CDelayLine::kMask;
        int d = ch.delay - ch.prevDelay + pending;
        pending = 0;
        const int limit = limited ? std::min(CSource::kMaxDelayChangePerBlock, frames) : frames;
        if (std::abs(d) > limit) {
            const int sign = d > 0 ? 1 : -1;
            pending = sign * (std::abs(d) - limit);
            d = sign * limit;
        }
        const bool gainsChanged = ch.scale != ch.prevScale || ch.scale_1 != ch.prevScale_1;
        const int step = d != 0 ? frames / std::abs(d) : 0;
        int counter = 0;
        int remaining = d;
        const float rampLength = frames > 1 ? static_cast<float>(frames - 1) : 0.0f;
        for (int n = 0; n < frames; ++n) {
            float a = ch.scale;
            float b = ch.scale_1;
            if (d != 0 && gainsChanged && rampLength > 0.0f) {
                const float t = static_cast<float>(n) / rampLength;
                a = ch.scale * t + ch.prevScale * (1.0f - t);
                b = ch.scale_1 * t + ch.prevScale_1 * (1.0f - t);
            }
            ring[w] = b * filtered[n] + a * in[n];
            if (d != 0 && ++counter == step && remaining != 0) {
                if (d > 0) {
                    out[n] += ring[r];
                    --remaining;
                } else {
                    out[n] += ring[(r + 1) & mask];
                    r = (r + 2) & mask;
                    ++remaining;
                }
                counter = 0;
            } else {
                out[n] += ring[r];
                r = (r + 1) & mask;
            }
            w = (w + 1) & mask;
        }
    }
};

}  // namespace

TEST(RoomMovingDelay, BlocksMatchTheSampleBySampleRingWhileTheDelayAndGainsMove)
{
    std::mt19937 random(11);
    const int starts[] = {0, 1, 2, 20, 700, 5000, 16383 - 8192, 16370};
    for (int frames : {1, 3, 64, 1024, 2048, 8192}) {
        for (int start : starts) {
            for (bool limited : {true, false}) {
                CSource source{0};
                source.limitMaxResample = limited;
                SOutputChannel& ch = source.outputs[0];
                ch.scale = ch.prevScale = 0.8f;
                ch.scale_1 = ch.prevScale_1 = 0.2f;
                ch.delay = ch.prevDelay = start;
                source.Initialize(frames);
                ReferencePath reference{ch.delayLine.buffer, ch.delayLine.writeIndex, ch.delayLine.readIndex, 0};
                float next = 0.0f;
                for (int block = 0; block < 40; ++block) {
                    // The model's per-block step: previous targets, then new ones.
                    ch.prevDelay = ch.delay;
                    ch.delay = std::clamp(ch.delay + std::uniform_int_distribution<int>(-40, 40)(random), 0,
                                          static_cast<int>(CDelayLine::kMaxDelay));
                    ch.prevScale = ch.scale;
                    ch.prevScale_1 = ch.scale_1;
                    if (block % 3 != 0) {
                        ch.scale = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
                        ch.scale_1 = 1.0f - ch.scale;
                    }
                    std::vector<float> in(static_cast<std::size_t>(frames)), filtered(in.size());
                    for (std::size_t n = 0; n < in.size(); ++n) {
                        in[n] = ++next;
                        filtered[n] = 0.25f * next;
                    }
                    std::vector<float> out(in.size(), 0.5f), expected(in.size(), 0.5f);
                    reference.Block(ch, limited, in, filtered, expected);
                    source.GenerateOutput(in.data(), filtered.data(), 0, out.data());
                    ASSERT_EQ(expected, out) << "block of " << frames << ", start " << start << ", block " << block;
                    ASSERT_EQ(reference.w, ch.delayLine.writeIndex);
                    ASSERT_EQ(reference.r, ch.delayLine.readIndex);
                }
                EXPECT_EQ(reference.ring, ch.delayLine.buffer);
            }
        }
    }
}
