#include "CSingleBuffer.h"

#include "PortFadeIn.h"
#include "PortStorage.h"

#include <algorithm>
#include <cstring>

CSingleBuffer::CSingleBuffer() = default;

CSingleBuffer::~CSingleBuffer() = default;

int CSingleBuffer::Allocate(int channels, int channelSize)
{
    mData = AllocateBlocks(1, channels, channelSize);
    if (!mData) {
        Deallocate();
        return 1;
    }
    mChannels = channels;
    mChannelSize = channelSize;
    mBlockSize = channels * channelSize;
    mEnd = mData.get() + mBlockSize;
    Reset();
    return 0;
}

int CSingleBuffer::Deallocate()
{
    mData.reset();
    mEnd = mReadPos = mWritePos = nullptr;
    // Without storage every channel is out of range (see CRingBuffer).
    mChannels = mChannelSize = mBlockSize = 0;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_NOT_READY;
    return 0;
}

int CSingleBuffer::Flush()
{
    if (mData)
        std::fill(mData.get(), mEnd, 0.0f);
    Reset();
    return 0;
}

void CSingleBuffer::Reset()
{
    mReadPos = mWritePos = mData.get();
    mWriteCount = mReadCount = 0;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_READY;
    mFadePending = true;
}

float* CSingleBuffer::ChannelStart(int channel) const
{
    if (!mData || channel < 0 || channel >= mChannels)
        return nullptr;
    return mData.get() + static_cast<long>(channel) * mChannelSize;
}

int CSingleBuffer::ReadChannel(int channel, float* destination, int count)
{
    if (const float* from = ChannelStart(channel); from != nullptr && destination != nullptr)
        std::memcpy(destination, from, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CSingleBuffer::WriteChannel(int channel, float* source, int count)
{
    if (float* to = ChannelStart(channel); to != nullptr && source != nullptr)
        std::memcpy(to, source, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CSingleBuffer::GetReadAddress(int channel, float*& address)
{
    address = ChannelStart(channel);
    return 0;
}

int CSingleBuffer::GetWriteAddress(int channel, float*& address)
{
    address = ChannelStart(channel);
    return 0;
}

int CSingleBuffer::WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (mData) {
        count = std::clamp(count, 0, mChannelSize - mWriteCount);
        if (mFadePending) {
            FadeInWrittenSamples(*this, mChannels, count);
            mFadePending = false;
        }
        mWriteCount += count;
        if (mWriteCount == mChannelSize) {
            mWriteCount = 0;
            mReadState = PORT_READY;
            mWriteState = PORT_NOT_READY;
        }
    }
    readState = mReadState;
    writeState = mWriteState;
    return 0;
}

int CSingleBuffer::ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (mData) {
        mReadCount += std::clamp(count, 0, mChannelSize - mReadCount);
        if (mReadCount == mChannelSize) {
            mReadCount = 0;
            mReadState = PORT_NOT_READY;
            mWriteState = PORT_READY;
        }
    }
    readState = mReadState;
    writeState = mWriteState;
    return 0;
}
