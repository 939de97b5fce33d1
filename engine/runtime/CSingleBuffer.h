#pragma once

#include "IPortBase.h"

#include <memory>

// One block, written and read in turn. Partial done counts are only added
// up; the positions never move. A done call that does not complete the block
// reports the states as they stand, so its events change nothing.
//
// Takes no lock of its own: the port manager holds the buffer's lock around
// every call.
class CSingleBuffer : public IPortBase {
public:
    CSingleBuffer();
    ~CSingleBuffer() override;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override;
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
    void Reset();

    std::unique_ptr<float[]> mData;
    float* mEnd = nullptr;
    float* mReadPos = nullptr;
    float* mWritePos = nullptr;
    int mBlockSize = 0;
    int mChannels = 0;
    int mChannelSize = 0;
    int mWriteCount = 0;
    int mReadCount = 0;
    bool mFadePending = false;
    PORT_STATE mReadState = PORT_NOT_READY;
    PORT_STATE mWriteState = PORT_READY;
};
