#pragma once

#include "COneBlockBuffer.h"

// One block, written and read in turn. Partial done counts are only added
// up; the positions never move. A done call that does not complete the block
// reports the states as they stand, so its events change nothing.
//
// A flush while the writer is in the middle of the block (it took an address
// and its done call has not come) leaves the block alone: the writer is still
// filling it from another thread.
//
// Takes no lock of its own: the port manager holds the buffer's lock around
// every call.
class CSingleBuffer : public COneBlockBuffer {
public:
    CSingleBuffer();
    ~CSingleBuffer() override;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override;
    int GetWriteAddress(int channel, float*& address) override;
    int ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
    int WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;

private:
    void Reset();

    float* mReadPos = nullptr;
    float* mWritePos = nullptr;
    int mWriteCount = 0;
    int mReadCount = 0;
    bool mFadePending = false;
    bool mWriterHolds = false;
    PORT_STATE mReadState = PORT_NOT_READY;
    PORT_STATE mWriteState = PORT_READY;
};
