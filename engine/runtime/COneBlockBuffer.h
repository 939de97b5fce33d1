#pragma once

#include "IPortBase.h"

#include <memory>

// Storage of one block (channels x channel size floats, channel after
// channel) with the channel access that every one-block buffer shares. The
// address operations always point at the start of the block.
class COneBlockBuffer : public IPortBase {
public:
    int ReadChannel(int channel, float* destination, int count) override;
    int WriteChannel(int channel, float* source, int count) override;
    int GetReadAddress(int channel, float*& address) override;
    int GetWriteAddress(int channel, float*& address) override;
    int GetChannels() override { return mChannels; }
    int GetChannelSize() override { return mChannelSize; }

protected:
    // False when the sizes are refused or the storage cannot be had; the
    // buffer is then empty.
    bool AllocateStorage(int channels, int channelSize);
    // Without storage every channel is out of range.
    void ReleaseStorage();
    float* ChannelStart(int channel) const;

    std::unique_ptr<float[]> mData;
    float* mEnd = nullptr;
    int mChannels = 0;
    int mChannelSize = 0;
    int mBlockSize = 0;
};
