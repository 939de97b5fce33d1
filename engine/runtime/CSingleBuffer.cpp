/*
 * Passes a single block between a writer and a reader by turns. WriteDone adds up counts until the
 * block is full, then makes it ready to read and closes it to writing; ReadDone does the reverse
 * once the whole block is used up.
 */
#include "CSingleBuffer.h"

#include "PortFadeIn.h"

#include <algorithm>
#include <cstring>

CSingleBuffer::CSingleBuffer() = default;

CSingleBuffer::~CSingleBuffer() = default;

int CSingleBuffer::Allocate(int channels, int channelSize)
{
    if (!AllocateStorage(channels, channelSize)) {
        Deallocate();
        return 1;
    }
    Reset();
    return 0;
}

int CSingleBuffer::Deallocate()
{
    ReleaseStorage();
    mReadPos = mWritePos = nullptr;
    mReadState = PORT_NOT_READY;
    mWriteState = PORT_NOT_READY;
    mWriterHolds = false;
    return 0;
}

int CSingleBuffer::Flush()
{
    // Counts, states and the fade flag stay as they are too, so the coming WriteDone counts this
    // part as usual.
    if (mWriterHolds)
        return 0;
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
    mWriterHolds = false;
}

int CSingleBuffer::GetWriteAddress(int channel, float*& address)
{
    COneBlockBuffer::GetWriteAddress(channel, address);
    mWriterHolds = mWriterHolds || address != nullptr;
    return 0;
}

int CSingleBuffer::WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (mData) {
        // With 2048 samples per channel and 1536 already counted, a count of 1024 adds only 512,
        // so the total meets the channel size exactly and the equality test below cannot be
        // missed.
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
    mWriterHolds = false;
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
