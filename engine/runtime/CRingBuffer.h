#pragma once

#include "IPortBase.h"

#include <memory>

// Three blocks between a writer and a reader that may run on different
// threads, so the writer can run up to three blocks ahead. Done calls may
// complete a block in parts; the address operations follow the parts, the
// channel copies always address the start of the current block.
//
// A flush comes from another thread (a seek) while the modules on either side
// may be in the middle of a part they took addresses for. Neither block is
// touched: the reader's stays its own until its read-done, which then moves it
// to where the writer starts again; the writer's part is dropped at its
// write-done and the block written afresh. A reader whose group was let run by
// a ready state that a flush then took back finds no block ready: it reads
// silence, and its read-done moves nothing.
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
    // Never written: what a reader with no block ready gets.
    float* Silence() const { return BlockStart(mBlockCount); }
    void Reset();
    void ZeroBlocksExcept(int readerBlock, int writerBlock);
    // A count never carries a position past its block, whatever the caller
    // passes: the rest of the block at most, never negative.
    int ClampCount(int count, int done) const;

    std::unique_ptr<float[]> mData;  // the ring's blocks, then the silence
    float* mReadPos = nullptr;
    float* mWritePos = nullptr;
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
    // An address was handed out and its done call has not come yet.
    bool mReaderHolds = false;
    bool mWriterHolds = false;
    bool mReaderOnSilence = false;
    // What the reader and the writer hold dates from before a flush.
    bool mReaderStale = false;
    bool mWriterStale = false;
    int mFreshBlock = 0;  // where the reader goes on from a stale block
    PORT_STATE mReadState = PORT_NOT_READY;
    PORT_STATE mWriteState = PORT_READY;
};
