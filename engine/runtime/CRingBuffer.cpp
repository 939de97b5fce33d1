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
    mData = AllocateBlocks(mBlockCount, channels, channelSize);
    if (!mData) {
        Deallocate();
        return 1;
    }
    mChannels = channels;
    mChannelSize = channelSize;
    mBlockSize = channels * channelSize;
    mEnd = mData.get() + static_cast<long>(mBlockSize) * mBlockCount;
    Reset();
    return 0;
}

int CRingBuffer::Deallocate()
{
    mData.reset();
    mReadPos = mWritePos = mEnd = nullptr;
    // Without storage every channel is out of range, so a transfer after a
    // stop is refused instead of writing through a null block.
    mChannels = mChannelSize = mBlockSize = 0;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_NOT_READY;
    return 0;
}

int CRingBuffer::Flush()
{
    if (mData)
        std::fill(mData.get(), mEnd, 0.0f);
    Reset();
    return 0;
}

void CRingBuffer::Reset()
{
    std::fill(std::begin(mBlockFlags), std::end(mBlockFlags), 0);
    mWriteBlock = mReadBlock = 0;
    mWriteCount = mReadCount = 0;
    mReadPos = mWritePos = mData ? BlockStart(0) : nullptr;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_READY;
    mFadePending = true;
}

int CRingBuffer::ClampCount(int count, int done) const
{
    return std::clamp(count, 0, mChannelSize - done);
}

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
    float* to = BlockStart(mWriteBlock) + static_cast<long>(channel) * mChannelSize;
    std::memcpy(to, source, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CRingBuffer::GetReadAddress(int channel, float*& address)
{
    address = (mData && channel >= 0 && channel < mChannels) ? mReadPos + static_cast<long>(channel) * mChannelSize : nullptr;
    return 0;
}

int CRingBuffer::GetWriteAddress(int channel, float*& address)
{
    address = (mData && channel >= 0 && channel < mChannels) ? mWritePos + static_cast<long>(channel) * mChannelSize : nullptr;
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
    if (mData) {
        count = ClampCount(count, mWriteCount);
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
            mWriteState = mBlockFlags[mWriteBlock] == 0 ? PORT_READY : PORT_NOT_READY;
            mWritePos = BlockStart(mWriteBlock);
            mWriteCount = 0;
        }
    }
    readState = mReadState;
    writeState = mWriteState;
    return 0;
}

int CRingBuffer::IncrementReadPointer(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (mData) {
        count = ClampCount(count, mReadCount);
        mReadCount += count;
        if (mReadCount != mChannelSize) {
            mReadPos += count;
        } else {
            mBlockFlags[mReadBlock] = 0;
            mWriteState = PORT_READY;
            mReadBlock = (mReadBlock + 1) % mBlockCount;
            mReadState = mBlockFlags[mReadBlock] == 1 ? PORT_READY : PORT_NOT_READY;
            mReadPos = BlockStart(mReadBlock);
            mReadCount = 0;
        }
    }
    readState = mReadState;
    writeState = mWriteState;
    return 0;
}
