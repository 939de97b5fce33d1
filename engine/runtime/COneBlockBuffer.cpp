/*
 * Keeps one block of floats with its channels stored one after another, and copies samples in and
 * out or hands out channel addresses. ChannelStart does the range check for all four access
 * methods.
 */
#include "COneBlockBuffer.h"

#include "PortStorage.h"

#include <algorithm>
#include <cstring>

bool COneBlockBuffer::AllocateStorage(int channels, int channelSize)
{
    mData = AllocateBlocks(1, channels, channelSize);
    if (!mData) {
        // Resets the sizes as well, so a failed allocation leaves no channel that passes the range
        // check.
        ReleaseStorage();
        return false;
    }
    mChannels = channels;
    mChannelSize = channelSize;
    mBlockSize = channels * channelSize;
    mEnd = mData.get() + mBlockSize;
    return true;
}

void COneBlockBuffer::ReleaseStorage()
{
    mData.reset();
    mEnd = nullptr;
    mChannels = mChannelSize = mBlockSize = 0;
}

float* COneBlockBuffer::ChannelStart(int channel) const
{
    if (!mData || channel < 0 || channel >= mChannels)
        return nullptr;
    // With 256 samples per channel, channel 2 starts at 512.
    return mData.get() + static_cast<long>(channel) * mChannelSize;
}

int COneBlockBuffer::ReadChannel(int channel, float* destination, int count)
{
    // The count is clamped to the channel: 300 of 256 copies 256, and -5 copies nothing instead of
    // becoming a huge size.
    if (const float* from = ChannelStart(channel); from != nullptr && destination != nullptr)
        std::memcpy(destination, from, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int COneBlockBuffer::WriteChannel(int channel, float* source, int count)
{
    if (float* to = ChannelStart(channel); to != nullptr && source != nullptr)
        std::memcpy(to, source, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int COneBlockBuffer::GetReadAddress(int channel, float*& address)
{
    // An invalid channel or missing storage shows only as a null address, as the result is 0
    // either way.
    address = ChannelStart(channel);
    return 0;
}

int COneBlockBuffer::GetWriteAddress(int channel, float*& address)
{
    address = ChannelStart(channel);
    return 0;
}
