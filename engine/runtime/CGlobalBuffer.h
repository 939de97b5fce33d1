#pragma once

#include "COneBlockBuffer.h"

// The one buffer that all ports of a global type share. Its writers set
// values once per play, so it keeps no block states: the done operations
// leave the caller's states as they were. Written values are read back by
// the global input ports of the type.
class CGlobalBuffer : public COneBlockBuffer {
public:
    CGlobalBuffer();
    ~CGlobalBuffer() override;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override { return 0; }
    int ReadDone(int, PORT_STATE&, PORT_STATE&) override { return 0; }
    int WriteDone(int, PORT_STATE&, PORT_STATE&) override { return 0; }
};
