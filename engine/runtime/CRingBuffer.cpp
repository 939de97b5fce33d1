/*
 * Carries float samples from a writer to a reader through a ring of blocks, each holding its
 * channels one after the other. An address call hands out a place in the current block; the
 * matching done call adds up the samples and, once the block is full or used up, changes its flag
 * and steps to the next one. A flag of 1 means written and not yet given back by the reader. A
 * flush between an address call and its done call marks that side stale, and the done call then
 * repositions instead of counting.
 */
#include "CRingBuffer.h"

#include "PortFadeIn.h"
#include "PortStorage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

CRingBuffer::CRingBuffer() = default;

CRingBuffer::~CRingBuffer() = default;

int CRingBuffer::Allocate(int channels, int channelSize)
{
    // The extra block is the silence behind the ring. With 2 channels of 2048 samples a block is
    // 4096 floats, so Silence() starts at 3 * 4096 = 12288.
    mData = AllocateBlocks(mBlockCount + 1, channels, channelSize);
    if (!mData) {
        Deallocate();
        return 1;
    }
    mChannels = channels;
    mChannelSize = channelSize;
    mBlockSize = channels * channelSize;
    Reset();
    return 0;
}

int CRingBuffer::Deallocate()
{
    mData.reset();
    mReadPos = mWritePos = nullptr;
    // Without storage every channel is out of range, so a transfer after a
    // stop is refused instead of writing through a null block.
    mChannels = mChannelSize = mBlockSize = 0;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_NOT_READY;
    mReaderHolds = mWriterHolds = mReaderOnSilence = false;
    mReaderStale = mWriterStale = false;
    return 0;
}

int CRingBuffer::Flush()
{
    if (!mData) {
        Reset();
        return 0;
    }
    // The value -1 matches no block, so a side that holds nothing protects nothing from the
    // zeroing. A reader on silence counts as holding nothing.
    const int reading = mReaderHolds ? mReadBlock : -1;
    const int writing = mWriterHolds ? mWriteBlock : -1;
    ZeroBlocksExcept(reading, writing);
    std::fill(std::begin(mBlockFlags), std::end(mBlockFlags), 0);
    // New samples start in the writer's own block, or in the one after the
    // reader's, so the two never meet in a block either of them holds.
    const int fresh = writing >= 0 ? writing : reading >= 0 ? (reading + 1) % mBlockCount : 0;
    // With the reader holding block 2 and no writer at work, writing restarts at (2 + 1) % 3 = 0.
    mWriteBlock = fresh;
    mWriterStale = writing >= 0;
    if (!mWriterStale) {
        // A writer in the middle of a part keeps its position, so addresses it still asks for on
        // other channels match those it has. IncrementWritePointer rewinds it.
        mWritePos = BlockStart(fresh);
        mWriteCount = 0;
    }
    mReaderStale = reading >= 0;
    if (mReaderStale) {
        // Taken until the reader's done call: the writer stops short of it.
        mBlockFlags[reading] = 1;
        // Kept apart from mWriteBlock, which may move on before the reader's done call. With the
        // reader in block 2, the writer can fill 0 and 1 meanwhile, and the reader must resume at
        // 0.
        mFreshBlock = fresh;
    } else {
        mReadBlock = fresh;
        mReadPos = BlockStart(fresh);
        mReadCount = 0;
    }
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_READY;
    mFadePending = true;
    return 0;
}

void CRingBuffer::ZeroBlocksExcept(int readerBlock, int writerBlock)
{
    for (int block = 0; block < mBlockCount; ++block)
        if (block != readerBlock && block != writerBlock)
            std::fill(BlockStart(block), BlockStart(block) + mBlockSize, 0.0f);
}

// Puts both sides at block 0 with nothing to read. mFreshBlock may keep an old value, as it is
// read only while mReaderStale is set, and Flush sets the two together.
void CRingBuffer::Reset()
{
    std::fill(std::begin(mBlockFlags), std::end(mBlockFlags), 0);
    mWriteBlock = mReadBlock = 0;
    mWriteCount = mReadCount = 0;
    mReadPos = mWritePos = mData ? BlockStart(0) : nullptr;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_READY;
    mFadePending = true;
    mReaderHolds = mWriterHolds = mReaderOnSilence = false;
    mReaderStale = mWriterStale = false;
}

// With 2048 samples per channel and 1536 done, a count of 1024 becomes 512 and a count of -5
// becomes 0.
int CRingBuffer::ClampCount(int count, int done) const
{
    return std::clamp(count, 0, mChannelSize - done);
}

// A refused call also returns 0 and leaves the destination as it was.
int CRingBuffer::ReadChannel(int channel, float* destination, int count)
{
    if (!mData || destination == nullptr || channel < 0 || channel >= mChannels)
        return 0;
    const float* from = BlockStart(mReadBlock) + static_cast<long>(channel) * mChannelSize;
    std::memcpy(destination, from, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CRingBuffer::WriteChannel(int channel, float* source, int count)
{
    if (!mData || source == nullptr || channel < 0 || channel >= mChannels)
        return 0;
    // Channel 1 of a block with 2048 samples per channel starts 2048 floats in. The count is cut
    // to one channel, so the copy cannot run into the next.
    float* to = BlockStart(mWriteBlock) + static_cast<long>(channel) * mChannelSize;
    std::memcpy(to, source, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CRingBuffer::GetReadAddress(int channel, float*& address)
{
    address = nullptr;
    if (!mData || channel < 0 || channel >= mChannels)
        return 0;
    // Every channel of one part from the same place, whatever the writer
    // completes meanwhile.
    mReaderOnSilence = mReaderOnSilence || (!mReaderHolds && mBlockFlags[mReadBlock] == 0);
    // If channel 0 got silence and the writer then completes the block, channel 1 still gets
    // silence; the choice lasts until the read-done.
    address = (mReaderOnSilence ? Silence() : mReadPos) + static_cast<long>(channel) * mChannelSize;
    mReaderHolds = !mReaderOnSilence;
    return 0;
}

int CRingBuffer::GetWriteAddress(int channel, float*& address)
{
    address = (mData && channel >= 0 && channel < mChannels) ? mWritePos + static_cast<long>(channel) * mChannelSize : nullptr;
    // A later call for a channel out of range yields null but does not end a hold already taken.
    mWriterHolds = mWriterHolds || address != nullptr;
    return 0;
}

int CRingBuffer::WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    return IncrementWritePointer(count, readState, writeState);
}

int CRingBuffer::ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    return IncrementReadPointer(count, readState, writeState);
}

int CRingBuffer::IncrementWritePointer(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (mData && mWriterStale) {
        // Written before a flush: dropped, and the block written afresh.
        mWriterStale = false;
        mWritePos = BlockStart(mWriteBlock);
        mWriteCount = 0;
    } else if (mData) {
        count = ClampCount(count, mWriteCount);
        // The fade must run before mWritePos and mWriteCount advance, while the write address is
        // still the start of this part.
        if (mFadePending) {
            FadeInWrittenSamples(*this, mChannels, count);
            mFadePending = false;
        }
        mWriteCount += count;
        if (mWriteCount != mChannelSize) {
            mWritePos += count;
        } else {
            mBlockFlags[mWriteBlock] = 1;
            mReadState = PORT_READY;
            mWriteBlock = (mWriteBlock + 1) % mBlockCount;
            // If the next block is still flagged, the ring is full and the writer has to wait
            // until the reader gives that block back.
            mWriteState = mBlockFlags[mWriteBlock] == 0 ? PORT_READY : PORT_NOT_READY;
            mWritePos = BlockStart(mWriteBlock);
            mWriteCount = 0;
        }
    }
    mWriterHolds = false;
    readState = mReadState;
    writeState = mWriteState;
    return 0;
}

int CRingBuffer::IncrementReadPointer(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (mData && mReaderStale) {
        // The block taken before a flush is given up; reading goes on where
        // the writer started again.
        mReaderStale = false;
        mBlockFlags[mReadBlock] = 0;
        mReadBlock = mFreshBlock;
        mReadPos = BlockStart(mReadBlock);
        mReadCount = 0;
        mReadState = mBlockFlags[mReadBlock] == 1 ? PORT_READY : PORT_NOT_READY;
        // Worked out again because the flag just cleared may belong to the very block the writer
        // was waiting for.
        mWriteState = mBlockFlags[mWriteBlock] == 0 ? PORT_READY : PORT_NOT_READY;
    } else if (mData && !mReaderOnSilence && mBlockFlags[mReadBlock] == 1) {
        count = ClampCount(count, mReadCount);
        mReadCount += count;
        if (mReadCount != mChannelSize) {
            mReadPos += count;
        } else {
            mBlockFlags[mReadBlock] = 0;
            // No flag check is needed: a writer that had to wait stands at the oldest full block,
            // which is the one just freed.
            mWriteState = PORT_READY;
            mReadBlock = (mReadBlock + 1) % mBlockCount;
            mReadState = mBlockFlags[mReadBlock] == 1 ? PORT_READY : PORT_NOT_READY;
            mReadPos = BlockStart(mReadBlock);
            mReadCount = 0;
        }
    }
    mReaderHolds = mReaderOnSilence = false;
    readState = mReadState;
    writeState = mWriteState;
    return 0;
}
