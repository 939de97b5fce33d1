#pragma once

#include <cstdint>

// What a done operation reports for each side of a buffer: the reader's
// side is ready when a complete block waits, the writer's when the next block
// may be filled.
enum PORT_STATE : int32_t {
    PORT_NOT_READY = 0,
    PORT_READY = 1,
};

// A port buffer. Blocks hold channels x channel size floats, channel after
// channel. Port libraries implement it, so the slot order is fixed.
class IPortBase {
public:
    virtual ~IPortBase() = default;
    virtual int Allocate(int channels, int channelSize) = 0;
    virtual int Deallocate() = 0;
    virtual int Flush() = 0;
    virtual int ReadChannel(int channel, float* destination, int count) = 0;
    virtual int WriteChannel(int channel, float* source, int count) = 0;
    virtual int GetReadAddress(int channel, float*& address) = 0;
    virtual int GetWriteAddress(int channel, float*& address) = 0;
    virtual int ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState) = 0;
    virtual int WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState) = 0;
    virtual int GetChannels() = 0;
    virtual int GetChannelSize() = 0;
};

// The one symbol a port library exports, unmangled: a new buffer for the
// port with the given PID, owned by the caller.
typedef IPortBase* (*CreatePortFunction)(int pid);
