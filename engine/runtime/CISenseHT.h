#pragma once

#include "COneBlockBuffer.h"

// Head-tracker data: one block that every write replaces. Its reader always
// sees the latest values, so a write makes it ready whether or not the
// previous block was read.
class CISenseHT : public COneBlockBuffer {
public:
    CISenseHT();
    ~CISenseHT() override;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override { return 0; }
    int ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
    int WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
};
