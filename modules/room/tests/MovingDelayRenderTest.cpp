/*
 * Renders one path of CSource block by block and compares it with ReferencePathRing, which works
 * out the same mix one sample at a time. Both read the same SOutputChannel, whose previous and
 * current targets the loop sets before each block. Samples, reached delay and left-over delay
 * change must then agree exactly, over several block sizes, start delays and both limit settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "CSource.h"
#include "ReferencePathRing.h"

using namespace sonvia::room;

TEST(RoomMovingDelay, BlocksMatchAPathRingOfItsOwnWhileTheDelayAndGainsMove)
{
    std::mt19937 random(11);
    const int starts[] = {0, 1, 2, 20, 700, 5000, 16383 - 8192, 16370};
    for (int frames : {1, 3, 64, 1024, 2048, 8192}) {
        for (int start : starts) {
            for (bool limited : {true, false}) {
                CSource source{0};
                CSourceLines lines;
                source.limitMaxResample = limited;
                SOutputChannel& ch = source.outputs[0];
                ch.scale = ch.prevScale = 0.8f;
                ch.scale_1 = ch.prevScale_1 = 0.2f;
                // Previous and current delay start equal, so Initialize begins with no change
                // outstanding.
                ch.delay = ch.prevDelay = start;
                source.Initialize(frames);
                ReferencePathRing reference;
                reference.Start(start);
                float next = 0.0f;
                for (int block = 0; block < 40; ++block) {
                    // The model's per-block step: previous targets, then new ones.
                    ch.prevDelay = ch.delay;
                    // A draw of up to 40 is more than a block of 1 or 3 frames can move, so the
                    // rest has to carry over as pending.
                    ch.delay = std::clamp(ch.delay + std::uniform_int_distribution<int>(-40, 40)(random), 0,
                                          static_cast<int>(CDelayLine::kMaxDelay));
                    ch.prevScale = ch.scale;
                    ch.prevScale_1 = ch.scale_1;
                    // Every third block keeps its gains, which covers a moving delay without a
                    // gain ramp.
                    if (block % 3 != 0) {
                        ch.scale = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
                        ch.scale_1 = 1.0f - ch.scale;
                    }
                    std::vector<float> in(static_cast<std::size_t>(frames)), filtered(in.size());
                    for (std::size_t n = 0; n < in.size(); ++n) {
                        // The ramp reaches at most 40 x 8192 = 327680, which a float holds
                        // exactly.
                        in[n] = ++next;
                        filtered[n] = 0.25f * next;
                    }
                    // Starting from 0.5 shows that output is added, not overwritten.
                    std::vector<float> out(in.size(), 0.5f), expected(in.size(), 0.5f);
                    reference.Block(ch, limited, in.data(), filtered.data(), frames, expected.data());
                    source.GenerateOutput(lines, in.data(), filtered.data(), 0, out.data());
                    // Written after rendering, because GenerateOutput takes the current block from
                    // in and filtered and finds only earlier blocks in lines.
                    lines.Write(in.data(), filtered.data(), frames);
                    ASSERT_EQ(expected, out) << "block of " << frames << ", start " << start << ", block " << block;
                    ASSERT_EQ(reference.Delay(), ch.cursor.GetDelay());
                    ASSERT_EQ(reference.pending, ch.pendingDelay);
                }
            }
        }
    }
}
