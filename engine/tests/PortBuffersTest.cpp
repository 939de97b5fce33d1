/*
 * Drives four buffer classes through the shared IPortBase calls: take an address or copy a
 * channel, then report the samples with WriteDone() or ReadDone(), which count towards the current
 * block and return whether reading and writing may go on. The ring holds three blocks and moves
 * its addresses, while the single buffer has one block at a fixed place. The tests follow these
 * states step by step, and cover what a flush does to a block in use, the fade-in of the first
 * write, and calls after Deallocate().
 */
#include "CGlobalBuffer.h"
#include "CISenseHT.h"
#include "CRingBuffer.h"
#include "CSingleBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr PORT_STATE R = PORT_READY;
constexpr PORT_STATE N = PORT_NOT_READY;

// One done call and the states it must report (read, write).
struct Step {
    char op;  // 'W' write done, 'R' read done
    int count;
    PORT_STATE read;
    PORT_STATE write;
};

void runSteps(IPortBase& buffer, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        PORT_STATE read = s.read == R ? N : R;  // the buffer has to overwrite both
        PORT_STATE write = s.write == R ? N : R;
        if (s.op == 'W')
            buffer.WriteDone(s.count, read, write);
        else
            buffer.ReadDone(s.count, read, write);
        EXPECT_EQ(s.read, read) << "step " << i << " " << s.op << s.count;
        EXPECT_EQ(s.write, write) << "step " << i << " " << s.op << s.count;
    }
}

TEST(RingBuffer, StateTable)
{
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    // Blocks are 4 samples long. Trace of the row with a partial write: two blocks and 2 samples
    // are in, a read takes one block, the next 2 samples complete the third, and two reads then
    // empty the ring, so only the last reports nothing to read. A count above what the block still
    // needs is cut to it, so 100 acts as 4, and negative counts act as 0.
    const Case cases[] = {
        {"three_blocks_fill_the_ring",
         {{'W', 4, R, R}, {'W', 4, R, R}, {'W', 4, R, N}}},
        {"reading_a_full_ring_frees_one_block",
         {{'W', 4, R, R}, {'W', 4, R, R}, {'W', 4, R, N}, {'R', 4, R, R}, {'R', 4, R, R}, {'R', 4, N, R}}},
        {"read_state_after_a_read_follows_the_next_block",
         {{'W', 4, R, R}, {'R', 4, N, R}, {'W', 4, R, R}, {'W', 4, R, R}, {'R', 4, R, R}}},
        {"partial_counts_report_the_stored_states",
         {{'W', 1, N, R}, {'W', 3, R, R}, {'R', 2, R, R}, {'R', 1, R, R}, {'R', 1, N, R}}},
        {"partial_write_while_the_reader_completes",
         {{'W', 4, R, R}, {'W', 4, R, R}, {'W', 2, R, R}, {'R', 4, R, R}, {'W', 2, R, R}, {'R', 4, R, R},
          {'R', 4, N, R}}},
        {"counts_past_the_block_complete_it_and_no_more",
         {{'W', 100, R, R}, {'W', -5, R, R}, {'R', 7, N, R}, {'R', -1, N, R}}},
        {"zero_counts_change_nothing", {{'W', 0, N, R}, {'R', 0, N, R}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CRingBuffer ring;
        ASSERT_EQ(0, ring.Allocate(2, 4));
        runSteps(ring, c.steps);
    }
}

TEST(RingBuffer, PartialWritesMoveTheAddressButNotTheChannelCopy)
{
    CRingBuffer ring;
    ring.Allocate(2, 4);
    float* start0 = nullptr;
    float* start1 = nullptr;
    ring.GetWriteAddress(0, start0);
    ring.GetWriteAddress(1, start1);
    EXPECT_EQ(start0 + 4, start1) << "channel after channel";

    PORT_STATE read, write;
    // Half a block. The write address moves on by 2 in both channels, and the fade-in of the first
    // write is spent on these 2 samples, which is why the 5 copied in afterwards is read back
    // unchanged at sample 0.
    ring.WriteDone(2, read, write);
    float* moved0 = nullptr;
    float* moved1 = nullptr;
    ring.GetWriteAddress(0, moved0);
    ring.GetWriteAddress(1, moved1);
    EXPECT_EQ(start0 + 2, moved0);
    EXPECT_EQ(start1 + 2, moved1);

    float samples[4] = {5, 6, 7, 8};
    ring.WriteChannel(1, samples, 4);
    EXPECT_EQ(5.0f, start1[0]) << "channel copies address the start of the block";
    EXPECT_EQ(8.0f, start1[3]);

    ring.WriteDone(2, read, write);
    EXPECT_EQ(R, read);
    float* next = nullptr;
    ring.GetWriteAddress(0, next);
    EXPECT_EQ(start0 + 8, next) << "the next block starts after both channels";

    float copy[4] = {};
    ring.ReadChannel(1, copy, 4);
    EXPECT_EQ(5.0f, copy[0]);
    EXPECT_EQ(8.0f, copy[3]);
}

TEST(RingBuffer, FlushEmptiesStorageAndBlocks)
{
    CRingBuffer ring;
    ring.Allocate(1, 4);
    PORT_STATE read, write;
    for (int block = 0; block < 3; ++block) {
        float* to = nullptr;
        ring.GetWriteAddress(0, to);
        std::fill(to, to + 4, 9.0f);
        ring.WriteDone(4, read, write);
    }
    ASSERT_EQ(N, write);
    ring.Flush();
    float* from = nullptr;
    // The write position must be on the first block: the loop indexes 3 * 4 = 12 samples from
    // here, the whole storage.
    ring.GetWriteAddress(0, from);
    for (int block = 0; block < 3; ++block)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(0.0f, from[block * 4 + i]);
    runSteps(ring, {{'R', 0, N, R}, {'W', 4, R, R}, {'W', 4, R, R}, {'W', 4, R, N}});
}

// A seek flushes from another thread while the modules on either side may be
// in the middle of a block they took an address in.
TEST(RingBuffer, AFlushLeavesTheReadersBlockToItUntilItsDoneCall)
{
    CRingBuffer ring;
    ring.Allocate(1, 4);
    PORT_STATE read, write;
    const auto writeBlock = [&](float value) {
        float* to = nullptr;
        ring.GetWriteAddress(0, to);
        std::fill(to, to + 4, value);
        ring.WriteDone(4, read, write);
    };
    writeBlock(1.0f);
    writeBlock(2.0f);
    // Taking the address is what marks the block as held by the reader, until the next ReadDone().
    float* held = nullptr;
    ring.GetReadAddress(0, held);
    const std::vector<float> before(held, held + 4);
    ring.Flush();
    writeBlock(3.0f);
    EXPECT_EQ(R, write);
    writeBlock(4.0f);
    EXPECT_EQ(N, write) << "the writer stops short of the block the reader holds";
    EXPECT_EQ(before, std::vector<float>(held, held + 4)) << "the reader's block was zeroed or written";
    // The count is 2 of 4, yet the block is given up whole: it belongs to what the flush
    // discarded, so its other half is not read.
    ring.ReadDone(2, read, write);
    EXPECT_EQ(R, read);
    EXPECT_EQ(R, write) << "the block the reader gave up is free again";
    float* next = nullptr;
    ring.GetReadAddress(0, next);
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}), std::vector<float>(next, next + 4))
        << "reading goes on with the first block written after the flush, faded in";
    ring.ReadDone(4, read, write);
    ring.GetReadAddress(0, next);
    EXPECT_EQ(4.0f, next[0]);
    runSteps(ring, {{'R', 4, N, R}});
}

// A render group let run by the ready state that a flush then took back.
TEST(RingBuffer, AReaderRunAfterAFlushTookItsBlockReadsSilenceAndMovesNothing)
{
    CRingBuffer ring;
    ring.Allocate(2, 4);
    PORT_STATE read, write;
    const auto writeBlock = [&](float value) {
        float samples[4] = {value, value, value, value};
        ring.WriteChannel(0, samples, 4);
        ring.WriteChannel(1, samples, 4);
        ring.WriteDone(4, read, write);
    };
    writeBlock(5.0f);
    ASSERT_EQ(R, read);
    ring.Flush();
    float* left = nullptr;
    // With no block to read, the address leads to zeros. The reader is bound to this silence until
    // its done call, so the second channel, asked for after a new block has come in, is silent too
    // and the two do not come from different moments.
    ring.GetReadAddress(0, left);
    writeBlock(6.0f);
    float* right = nullptr;
    ring.GetReadAddress(1, right);
    EXPECT_EQ(std::vector<float>(4, 0.0f), std::vector<float>(left, left + 4));
    EXPECT_EQ(std::vector<float>(4, 0.0f), std::vector<float>(right, right + 4))
        << "both channels of the part from the same place";
    // Ends the silent part only. Counting these 4 samples against the new block would lose it
    // unread.
    ring.ReadDone(4, read, write);
    EXPECT_EQ(R, read) << "the block written after the flush is still to be read";
    ring.GetReadAddress(0, left);
    // The last sample is checked because the fade-in scales the earlier ones: 0, 2, 4, 6.
    EXPECT_EQ(6.0f, left[3]);
}

TEST(PortBuffers, AFlushDuringAWriteLeavesTheWritersBlock)
{
    PORT_STATE read, write;
    // Writes a block of sevens through the address and flushes before the
    // done call; the block must still hold them.
    const auto flushDuringAWrite = [&](IPortBase& buffer) {
        ASSERT_EQ(0, buffer.Allocate(1, 4));
        float* to = nullptr;
        buffer.GetWriteAddress(0, to);
        std::fill(to, to + 4, 7.0f);
        // Comes between taking the address and WriteDone(), while the writer still owns the block.
        // The fade-in is applied by the done call and has not run yet, so all four samples are
        // still 7.
        buffer.Flush();
        EXPECT_EQ(std::vector<float>(4, 7.0f), std::vector<float>(to, to + 4)) << "the writer's block was zeroed";
        buffer.WriteDone(4, read, write);
    };

    // The ring drops the part and has the block written again.
    CRingBuffer ring;
    flushDuringAWrite(ring);
    EXPECT_EQ(N, read) << "samples written before the flush were passed on";
    EXPECT_EQ(R, write);
    float sixes[4] = {6.0f, 6.0f, 6.0f, 6.0f};
    // The dropped block did not use up the fade-in: the block written in its place still ramps
    // from 0 to 6.
    ring.WriteChannel(0, sixes, 4);
    ring.WriteDone(4, read, write);
    EXPECT_EQ(R, read);
    float* from = nullptr;
    ring.GetReadAddress(0, from);
    EXPECT_EQ((std::vector<float>{0.0f, 2.0f, 4.0f, 6.0f}), std::vector<float>(from, from + 4));

    // A single block is at most one block of the old place: kept.
    CSingleBuffer single;
    flushDuringAWrite(single);
    EXPECT_EQ(R, read);
}

TEST(SingleBuffer, StateTable)
{
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    // With one block, each step here reports exactly one side ready and the other not. 9 is cut to
    // the 4 samples the block takes, and -3 leaves the states alone.
    const Case cases[] = {
        {"whole_blocks_alternate", {{'W', 4, R, N}, {'R', 4, N, R}, {'W', 4, R, N}}},
        {"partial_counts_add_up", {{'W', 1, N, R}, {'W', 3, R, N}, {'R', 2, R, N}, {'R', 2, N, R}}},
        {"counts_past_the_block_complete_it", {{'W', 9, R, N}, {'R', 9, N, R}, {'W', -3, N, R}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CSingleBuffer single;
        ASSERT_EQ(0, single.Allocate(2, 4));
        runSteps(single, c.steps);
    }
}

TEST(SingleBuffer, PositionsNeverMove)
{
    CSingleBuffer single;
    single.Allocate(2, 4);
    float* before = nullptr;
    single.GetWriteAddress(1, before);
    PORT_STATE read, write;
    // Unlike in the ring, half a block does not move the address, so a writer that works in parts
    // must add its own offset.
    single.WriteDone(2, read, write);
    float* after = nullptr;
    single.GetWriteAddress(1, after);
    EXPECT_EQ(before, after);
    single.GetReadAddress(1, after);
    EXPECT_EQ(before, after);
}

TEST(ISenseHT, EveryWriteReplacesTheBlockAndIsReady)
{
    CISenseHT head;
    head.Allocate(1, 2);
    float first[2] = {10, 11};
    float second[2] = {20, 21};
    head.WriteChannel(0, first, 2);
    runSteps(head, {{'W', 2, R, N}});
    head.WriteChannel(0, second, 2);
    // This block replaced the first without a read in between, though the write state was not
    // ready. A done call with count 0 leaves it ready, and reading does not use the data up: after
    // two reads the channel still gives 20 and 21.
    runSteps(head, {{'W', 0, R, N}, {'R', 2, N, R}, {'R', 2, N, R}});
    float out[2] = {};
    head.ReadChannel(0, out, 2);
    EXPECT_EQ(20.0f, out[0]);
    EXPECT_EQ(21.0f, out[1]);
}

TEST(GlobalBuffer, KeepsValuesAndLeavesTheCallersStates)
{
    CGlobalBuffer global;
    global.Allocate(3, 1);
    EXPECT_EQ(3, global.GetChannels());
    EXPECT_EQ(1, global.GetChannelSize());
    float one = 1.0f;
    global.WriteChannel(2, &one, 1);
    float got = 0.0f;
    global.ReadChannel(2, &got, 1);
    EXPECT_EQ(1.0f, got);

    // Both presets are needed, since a call that set a fixed state would agree with one of them by
    // chance.
    for (PORT_STATE preset : {R, N}) {
        PORT_STATE read = preset;
        PORT_STATE write = preset;
        global.WriteDone(1, read, write);
        global.ReadDone(1, read, write);
        EXPECT_EQ(preset, read);
        EXPECT_EQ(preset, write);
    }
}

// The first write after storage is made or flushed ramps in; nothing else.
TEST(PortBuffers, FadeInOfTheFirstWrite)
{
    struct Case {
        const char* label;
        std::function<std::unique_ptr<IPortBase>()> make;
        int channelSize;
        std::vector<int> writes;  // counts of the done calls after Allocate
        bool flushFirst;
        std::vector<float> expected;  // every sample of channel 0 and 1 alike
    };
    const auto ring = [] { return std::make_unique<CRingBuffer>(); };
    const auto single = [] { return std::make_unique<CSingleBuffer>(); };
    // Sample i of a first write of n samples is scaled by i / (n - 1): for 5 samples 0, 0.25, 0.5,
    // 0.75, 1. Only the first done call counts, so 3 + 1 ramps three samples and leaves the fourth
    // at 1. A count of 1 has no ramp, as n - 1 is 0; it keeps its sample, and the 3 that follow
    // are not faded either.
    const Case cases[] = {
        {"ring_whole_block", ring, 5, {5}, false, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"single_whole_block", single, 5, {5}, false, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"ring_first_part_only", ring, 4, {3, 1}, false, {0.0f, 0.5f, 1.0f, 1.0f}},
        {"ring_count_of_one_keeps_the_sample", ring, 4, {1, 3}, false, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"single_count_of_one_keeps_the_sample", single, 1, {1}, false, {1.0f}},
        {"ring_again_after_flush", ring, 3, {3}, true, {0.0f, 0.5f, 1.0f}},
        {"single_again_after_flush", single, 3, {3}, true, {0.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto buffer = c.make();
        ASSERT_EQ(0, buffer->Allocate(2, c.channelSize));
        PORT_STATE read, write;
        // Spends the fade-in of Allocate() on a full write and read, so a ramp seen later can come
        // only from Flush().
        if (c.flushFirst) {
            std::vector<float> ones(static_cast<size_t>(c.channelSize), 1.0f);
            buffer->WriteChannel(0, ones.data(), c.channelSize);
            buffer->WriteDone(c.channelSize, read, write);
            buffer->ReadDone(c.channelSize, read, write);
            buffer->Flush();
        }
        // Fill the block with ones through the moving write address, as a
        // module writing in parts does.
        float* block[2] = {};
        // Kept from before the writes, because the ring's address moves with the done calls and
        // ends up in the next block.
        buffer->GetWriteAddress(0, block[0]);
        buffer->GetWriteAddress(1, block[1]);
        for (int count : c.writes) {
            for (int channel = 0; channel < 2; ++channel) {
                float* at = nullptr;
                buffer->GetWriteAddress(channel, at);
                std::fill(at, at + count, 1.0f);
            }
            buffer->WriteDone(count, read, write);
        }
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.channelSize; ++i)
                EXPECT_FLOAT_EQ(c.expected[static_cast<size_t>(i)], block[channel][i]) << "channel " << channel << " sample " << i;
    }
}

TEST(PortBuffers, LaterBlocksAreNotFaded)
{
    CRingBuffer ring;
    ring.Allocate(1, 4);
    PORT_STATE read, write;
    for (int block = 0; block < 2; ++block) {
        float* at = nullptr;
        ring.GetWriteAddress(0, at);
        std::fill(at, at + 4, 2.0f);
        ring.WriteDone(4, read, write);
    }
    float second[4] = {};
    ring.ReadDone(4, read, write);
    ring.ReadChannel(0, second, 4);
    for (float sample : second)
        EXPECT_EQ(2.0f, sample);
}

// After a stop the storage is gone: nothing may hand out or write through it.
TEST(PortBuffers, DeallocatedBuffersHaveNoChannelsAndStaySafe)
{
    std::vector<std::unique_ptr<IPortBase>> buffers;
    buffers.push_back(std::make_unique<CRingBuffer>());
    buffers.push_back(std::make_unique<CSingleBuffer>());
    buffers.push_back(std::make_unique<CISenseHT>());
    buffers.push_back(std::make_unique<CGlobalBuffer>());
    for (auto& buffer : buffers) {
        ASSERT_EQ(0, buffer->Allocate(2, 8));
        EXPECT_EQ(0, buffer->Deallocate());
        EXPECT_EQ(0, buffer->GetChannels());
        EXPECT_EQ(0, buffer->GetChannelSize());
        float* address = reinterpret_cast<float*>(0x1);
        buffer->GetWriteAddress(0, address);
        EXPECT_EQ(nullptr, address);
        buffer->GetReadAddress(0, address);
        EXPECT_EQ(nullptr, address);
        float sample = 3.0f;
        PORT_STATE read = R, write = R;
        // The count is 8 but sample is a single float, so the calls must copy nothing at all; a
        // ReadChannel() that did would also change the 3.0 checked below.
        buffer->WriteChannel(0, &sample, 8);
        buffer->ReadChannel(0, &sample, 8);
        buffer->WriteDone(8, read, write);
        buffer->ReadDone(8, read, write);
        EXPECT_EQ(0, buffer->Flush());
        EXPECT_EQ(3.0f, sample);
    }
    CRingBuffer ring;
    ring.Allocate(1, 2);
    ring.Deallocate();
    // With no storage neither side is ready. A flush sets the stored states back to those of an
    // empty ring even then, which is why the same call reports writing as ready afterwards.
    runSteps(ring, {{'W', 2, N, N}});
    ring.Flush();
    runSteps(ring, {{'W', 2, N, R}});
}

TEST(PortBuffers, AllocationRefusesImpossibleSizes)
{
    CRingBuffer ring;
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits, so the product has to be checked
    // before it is used as a size.
    EXPECT_NE(0, ring.Allocate(65536, 65536)) << "block larger than an int";
    EXPECT_EQ(0, ring.GetChannels());
    CSingleBuffer single;
    EXPECT_NE(0, single.Allocate(0, 4));
    EXPECT_EQ(0, single.Allocate(2, 4));
    EXPECT_EQ(0, single.Allocate(1, 2)) << "a second allocation replaces the first";
    EXPECT_EQ(1, single.GetChannels());
}

}  // namespace
