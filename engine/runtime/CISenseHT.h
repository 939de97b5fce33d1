#pragma once

#include "IPortBase.h"

#include <memory>

// Head-tracker data: one block that every write replaces. Its reader always
// sees the latest values, so a write makes it ready whether or not the
// previous block was read.
class CISenseHT : public IPortBase {
public:
    CISenseHT();
    ~CISenseHT() override;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override { return 0; }
    int ReadChannel(int channel, float* destination, int count) override;
    int WriteChannel(int channel, float* source, int count) override;
    int GetReadAddress(int channel, float*& address) override;
    int GetWriteAddress(int channel, float*& address) override;
    int ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
    int WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
    int GetChannels() override { return mChannels; }
    int GetChannelSize() override { return mChannelSize; }

private:
    float* ChannelStart(int channel) const;

    std::unique_ptr<float[]> mData;
    int mChannels = 0;
    int mChannelSize = 0;
};
