#include <gtest/gtest.h>

#include <vector>

#include "CSource.h"

using namespace sonvia::room;

namespace {

// One path of unit dry gain, rendered block by block from a rising ramp so
// that every sample read back is recognisable.
class RoomRampPath : public ::testing::Test {
protected:
    void Start(int blockSize, int lineDelay, bool limit = true)
    {
        frames = blockSize;
        source.limitMaxResample = limit;
        SOutputChannel& ch = Channel();
        ch.scale = ch.prevScale = 1.0f;
        ch.delay = ch.prevDelay = lineDelay;
        source.Initialize(frames);
        Render();  // fill the ring at a steady delay
    }

    SOutputChannel& Channel() { return source.outputs[0]; }

    // The model's per-block step: previous target, then the new one.
    void Target(int delay)
    {
        Channel().prevDelay = Channel().delay;
        Channel().delay = delay;
    }

    std::vector<float> Render()
    {
        std::vector<float> in(static_cast<std::size_t>(frames)), filtered(in.size(), 0.0f), out(in.size(), 0.0f);
        for (float& v : in)
            v = ++next;
        source.GenerateOutput(lines, in.data(), filtered.data(), 0, out.data());
        lines.Write(in.data(), filtered.data(), frames);
        return out;
    }

    CSource source{0};
    CSourceLines lines;
    int frames = 0;
    float next = 0.0f;
};

}  // namespace

TEST_F(RoomRampPath, DelayChangeRepeatsOrSkipsSingleSamplesEvenlyOverTheBlock)
{
    const struct {
        int change;
        float jump;  // step between neighbouring outputs where the change lands
        std::vector<int> where;
    } cases[] = {
        // The sample read at 681, 1363 and 2045 is heard again one sample later.
        {3, 0.0f, {682, 1364, 2046}},
        // The sample after the one due at 681, 1363 and 2045 is read in its place.
        {-3, 2.0f, {681, 1363, 2045}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        next = 0.0f;
        Start(2048, 40);
        Target(40 + c.change);
        const std::vector<float> out = Render();

        std::vector<int> irregular;
        for (int n = 1; n < frames; ++n) {
            const float step = out[n] - out[n - 1];
            if (step != 1.0f) {
                EXPECT_EQ(step, c.jump) << "at " << n;
                irregular.push_back(n);
            }
        }
        EXPECT_EQ(irregular, c.where);
        EXPECT_EQ(Channel().cursor.GetDelay(), static_cast<unsigned>(40 + c.change));
    }
}

TEST_F(RoomRampPath, LargeChangesAreSpreadOverFollowingBlocks)
{
    const struct {
        const char* name;
        int block;
        bool limit;
        int from;
        int to;
        std::vector<int> delays;  // line delay after each block
        int firstPending;
    } cases[] = {
        {"grow by 20", 2048, true, 0, 20, {15, 20, 20}, 5},
        {"shrink by 40", 2048, true, 40, 0, {25, 10, 0, 0}, -25},
        {"short block, limit on", 10, true, 0, 20, {10, 20, 20}, 10},
        {"more than a block, limit off", 8, false, 0, 20, {8, 16, 20, 20}, 12},
        {"limit off applies in full", 2048, false, 0, 500, {500, 500}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next = 0.0f;
        Start(c.block, c.from, c.limit);
        for (std::size_t b = 0; b < c.delays.size(); ++b) {
            Target(c.to);
            Render();
            if (b == 0) {
                EXPECT_EQ(Channel().pendingDelay, c.firstPending);
            }
            EXPECT_EQ(Channel().cursor.GetDelay(), static_cast<unsigned>(c.delays[b])) << "block " << b;
        }
    }
}

TEST_F(RoomRampPath, NewRunDropsAChangeLeftOverFromTheLastOne)
{
    Start(2048, 0);
    Target(20);
    Render();
    ASSERT_EQ(Channel().pendingDelay, 5);

    source.Uninitialize();
    lines.Reset();
    source.Initialize(frames);
    EXPECT_EQ(Channel().pendingDelay, 0);
    Target(20);
    Render();
    EXPECT_EQ(Channel().cursor.GetDelay(), 20u);
}

TEST(RoomSourceRender, GainsJumpWithASteadyDelayAndRampWhileItMoves)
{
    const int frames = 64;
    std::vector<float> ones(frames, 1.0f), out(frames, 0.0f);

    CSource steady(0);
    CSourceLines steadyLines;
    steady.Initialize(frames);
    SOutputChannel& s = steady.outputs[1];
    s.prevScale = 0.5f;
    s.scale = 1.0f;
    std::vector<float> zeros(frames, 0.0f);
    steady.GenerateOutput(steadyLines, ones.data(), zeros.data(), 1, out.data());
    // Zero delay: each sample is heard in the block it is written.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[frames - 1], 1.0f);

    // Dry gain 0.5 to 1, low-passed 0.25 to -0.75 while the delay grows to 3:
    // the mix falls from 0.75 to 0.25 over the block that writes it.
    CSource moving(0);
    CSourceLines movingLines;
    moving.Initialize(frames);
    SOutputChannel& m = moving.outputs[1];
    m.prevScale = 0.5f;
    m.scale = 1.0f;
    m.prevScale_1 = 0.25f;
    m.scale_1 = -0.75f;
    m.delay = 3;
    std::fill(out.begin(), out.end(), 0.0f);
    moving.GenerateOutput(movingLines, ones.data(), ones.data(), 1, out.data());
    movingLines.Write(ones.data(), ones.data(), frames);
    EXPECT_EQ(out[0], 0.5f + 0.25f);
    EXPECT_GT(out[frames / 2], 0.25f);
    EXPECT_LT(out[frames / 2], 0.75f);

    // The next block hears the end of that ramp with the gains it was written
    // with, not with this block's.
    m.prevScale = m.scale;
    m.prevScale_1 = m.scale_1;
    m.scale = 2.0f;
    m.scale_1 = 0.0f;
    m.prevDelay = m.delay;
    std::fill(out.begin(), out.end(), 0.0f);
    moving.GenerateOutput(movingLines, ones.data(), ones.data(), 1, out.data());
    EXPECT_EQ(m.cursor.GetDelay(), 3u);
    EXPECT_EQ(out[2], 1.0f - 0.75f);
    EXPECT_EQ(out[3], 2.0f);
}

TEST(RoomSourceRender, OneSampleBlocksTakeTheNewGains)
{
    CSource source(0);
    CSourceLines lines;
    source.limitMaxResample = false;
    source.Initialize(1);
    SOutputChannel& ch = source.outputs[0];
    ch.prevScale = 0.5f;
    ch.scale = 2.0f;
    ch.delay = 1;
    const float in = 1.0f, silent = 0.0f;
    float out = 0.0f;
    source.GenerateOutput(lines, &in, &silent, 0, &out);
    lines.Write(&in, &silent, 1);
    EXPECT_EQ(out, 2.0f);
    EXPECT_EQ(ch.cursor.GetDelay(), 1u);

    // One sample later the same sample is heard again, written at gain 2.
    ch.prevDelay = ch.delay;
    ch.prevScale = ch.scale;
    out = 0.0f;
    source.GenerateOutput(lines, &silent, &silent, 0, &out);
    EXPECT_EQ(out, 2.0f);
}

TEST(RoomSourceRender, ChannelOutsideTheEarsIsIgnored)
{
    CSource source(0);
    source.Initialize(4);
    CSourceLines lines;
    source.outputs[0].scale = 1.0f;
    const float in[4] = {1, 1, 1, 1}, filtered[4] = {};
    float out[4] = {};
    source.GenerateOutput(lines, in, filtered, 2, out);
    source.GenerateOutput(lines, in, filtered, -1, out);
    EXPECT_EQ(out[0], 0.0f);
}
