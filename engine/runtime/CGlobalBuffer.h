#pragma once

#include "IPortBase.h"

#include <memory>

// The one buffer that all ports of a global type share. Its writers set
// values once per play, so it keeps no block states: the done operations
// leave the caller's states as they were. Written values are read back by
// the global input ports of the type.
class CGlobalBuffer : public IPortBase {
public:
    CGlobalBuffer();
    ~CGlobalBuffer() override;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override { return 0; }
    int ReadChannel(int channel, float* destination, int count) override;
    int WriteChannel(int channel, float* source, int count) override;
    int GetReadAddress(int channel, float*& address) override;
    int GetWriteAddress(int channel, float*& address) override;
    int ReadDone(int, PORT_STATE&, PORT_STATE&) override { return 0; }
    int WriteDone(int, PORT_STATE&, PORT_STATE&) override { return 0; }
    int GetChannels() override { return mChannels; }
    int GetChannelSize() override { return mChannelSize; }

private:
    float* ChannelStart(int channel) const;

    std::unique_ptr<float[]> mData;
    float* mEnd = nullptr;
    int mChannels = 0;
    int mChannelSize = 0;
    int mBlockSize = 0;
};
