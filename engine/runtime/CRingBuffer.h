#pragma once

#include "IPortBase.h"

#include <memory>

// Three blocks between a writer and a reader that may run on different
// threads, so the writer can run up to three blocks ahead. Done calls may
// complete a block in parts; the address operations follow the parts, the
// channel copies always address the start of the current block.
//
// Takes no lock of its own: the port manager holds the buffer's lock around
// every call.
class CRingBuffer : public IPortBase {
public:
    static constexpr int BLOCK_COUNT = 3;

    CRingBuffer();
    ~CRingBuffer() override;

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

    // WriteDone and ReadDone.
    int IncrementWritePointer(int count, PORT_STATE& readState, PORT_STATE& writeState);
    int IncrementReadPointer(int count, PORT_STATE& readState, PORT_STATE& writeState);

private:
    float* BlockStart(int block) const { return mData.get() + static_cast<long>(block) * mBlockSize; }
    void Reset();
    // A count never carries a position past its block, whatever the caller
    // passes: the rest of the block at most, never negative.
    int ClampCount(int count, int done) const;

    std::unique_ptr<float[]> mData;
    float* mReadPos = nullptr;
    float* mWritePos = nullptr;
    float* mEnd = nullptr;
    int mBlockFlags[BLOCK_COUNT] = {0, 0, 0};
    int mBlockCount = BLOCK_COUNT;
    int mBlockSize = 0;
    int mChannels = 0;
    int mChannelSize = 0;
    int mWriteBlock = 0;
    int mReadBlock = 0;
    int mWriteCount = 0;
    int mReadCount = 0;
    bool mFadePending = false;
    PORT_STATE mReadState = PORT_NOT_READY;
    PORT_STATE mWriteState = PORT_READY;
};
