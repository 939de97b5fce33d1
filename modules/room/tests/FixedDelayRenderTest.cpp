/*
 * Renders one path at a constant delay and constant gains through the shared lines and compares
 * it, bit for bit, with a reference ring that belongs to that path alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CSource.h"
#include "ReferencePathRing.h"

using namespace sonvia::room;

TEST(RoomFixedDelay, BlocksMatchAPathRingOfItsOwnAtEveryDelayAndBlockSize)
{
    // Delays sit on both sides of the 2048 and 8192 block sizes and end at 16383, the longest the
    // ring can hold.
    const int delays[] = {0, 1, 3, 8, 100, 2047, 2048, 2049, 8191, 8192, 12000, 16376, 16383};
    const int blockSizes[] = {1, 5, 1024, 2048, 8192, 16384, 20000};
    for (int delay : delays) {
        for (int frames : blockSizes) {
            CSource source{0};
            CSourceLines lines;
            SOutputChannel& ch = source.outputs[0];
            ch.scale = ch.prevScale = 0.75f;
            ch.scale_1 = ch.prevScale_1 = 0.25f;
            ch.delay = ch.prevDelay = delay;
            source.Initialize(frames);
            ReferencePathRing reference;
            reference.Start(delay);

            float next = 0.0f;
            // Enough blocks for the lines to wrap round twice.
            const int blocks = 2 * static_cast<int>(CDelayLine::kLength) / frames + 3;
            // The cap shortens only the blocks of 1 and 5 samples, which would otherwise need
            // thousands of rounds.
            for (int block = 0; block < std::min(blocks, 200); ++block) {
                std::vector<float> in(static_cast<std::size_t>(frames)), filtered(in.size());
                for (std::size_t n = 0; n < in.size(); ++n) {
                    in[n] = ++next;
                    // A negated half tells the inputs apart: sample n mixes to 0.75n - 0.125n =
                    // 0.625n, while swapped inputs would give -0.125n.
                    filtered[n] = -0.5f * next;
                }
                // Starting from 1 instead of 0 shows that the path is added and does not
                // overwrite.
                std::vector<float> out(in.size(), 1.0f), expected(in.size(), 1.0f);
                // The block is rendered before it is written to the lines, so delays shorter than
                // the block must read from in and filtered.
                source.GenerateOutput(lines, in.data(), filtered.data(), 0, out.data());
                lines.Write(in.data(), filtered.data(), frames);
                reference.Block(ch, true, in.data(), filtered.data(), frames, expected.data());
                ASSERT_EQ(expected, out) << "delay " << delay << ", block of " << frames << ", block " << block;
            }
            EXPECT_EQ(ch.cursor.GetDelay(), reference.Delay());
        }
    }
}
