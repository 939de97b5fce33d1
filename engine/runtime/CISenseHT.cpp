#include "CISenseHT.h"

#include "PortStorage.h"

#include <algorithm>
#include <cstring>

CISenseHT::CISenseHT() = default;

CISenseHT::~CISenseHT() = default;

int CISenseHT::Allocate(int channels, int channelSize)
{
    mData = AllocateBlocks(1, channels, channelSize);
    if (!mData) {
        Deallocate();
        return 1;
    }
    mChannels = channels;
    mChannelSize = channelSize;
    return 0;
}

int CISenseHT::Deallocate()
{
    mData.reset();
    mChannels = mChannelSize = 0;
    return 0;
}

float* CISenseHT::ChannelStart(int channel) const
{
    if (!mData || channel < 0 || channel >= mChannels)
        return nullptr;
    return mData.get() + static_cast<long>(channel) * mChannelSize;
}

int CISenseHT::ReadChannel(int channel, float* destination, int count)
{
    if (const float* from = ChannelStart(channel); from != nullptr && destination != nullptr)
        std::memcpy(destination, from, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CISenseHT::WriteChannel(int channel, float* source, int count)
{
    if (float* to = ChannelStart(channel); to != nullptr && source != nullptr)
        std::memcpy(to, source, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, mChannelSize)));
    return 0;
}

int CISenseHT::GetReadAddress(int channel, float*& address)
{
    address = ChannelStart(channel);
    return 0;
}

int CISenseHT::GetWriteAddress(int channel, float*& address)
{
    address = ChannelStart(channel);
    return 0;
}

int CISenseHT::ReadDone(int, PORT_STATE& readState, PORT_STATE& writeState)
{
    readState = PORT_NOT_READY;
    writeState = PORT_READY;
    return 0;
}

int CISenseHT::WriteDone(int, PORT_STATE& readState, PORT_STATE& writeState)
{
    readState = PORT_READY;
    writeState = PORT_NOT_READY;
    return 0;
}
