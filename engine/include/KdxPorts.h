#pragma once

#include "KovaExport.h"

// Result codes of the port functions. Port creation and the channel-size
// query share their int with a value, so they give their failures negated
// (-14, -16, -31): a positive result is always a PID or a size.
enum KdxPortResult : int {
    KDX_PORT_DONE = 0,
    KDX_PORT_GLOBAL_WITHOUT_BUFFER = 1,
    KDX_PORT_NOT_CREATED = 14,
    KDX_PORT_NOT_DESTROYED = 15,
    KDX_PORT_CHANNEL_SIZE_NOT_READ = 16,
    KDX_PORT_NOT_INITIALIZED = 17,
    KDX_PORT_READ_FAILED = 19,
    KDX_PORT_WRITE_FAILED = 20,
    KDX_PORT_READ_DONE_FAILED = 21,
    KDX_PORT_WRITE_DONE_FAILED = 22,
    KDX_PORT_UNKNOWN_ERROR = 31,
};

// Creation and destruction; refused while the engine plays.
KOVA_EXPORT int KDX_CreateOutputPort(int mid, int portNumber, const wchar_t* name);
KOVA_EXPORT int KDX_CreateInputPort(int mid, int portNumber, const wchar_t* name);
KOVA_EXPORT int KDX_DestroyOutputPort(int pid);
KOVA_EXPORT int KDX_DestroyInputPort(int pid);

// Set-up, queries and flushing.
KOVA_EXPORT int KDX_InitializeOutputPort(int pid, int channels, int channelSize);
KOVA_EXPORT int KDX_GetInputPortChannels(int pid);
KOVA_EXPORT int KDX_GetInputPortChannelSize(int pid);
// A reader that takes only the first channels of an input port says so, so
// that the writer need not produce the rest (negative: every channel).
KOVA_EXPORT int KDX_LimitInputPortChannels(int pid, int channels);
// How many channels the reader connected to an output port takes: -1 for all
// of them (or no reader), a negative error code below that.
KOVA_EXPORT int KDX_GetOutputPortChannelLimit(int pid);
KOVA_EXPORT int KDX_FlushOutputPort(int pid);
KOVA_EXPORT int KDX_FlushAllPorts();

// Data transfer, from a module's run. A failure also asks the transport for a
// posted stop. On failure the address is left as it was.
KOVA_EXPORT int KDX_PortWriteAddress(int pid, int channel, float*& address);
KOVA_EXPORT int KDX_PortReadAddress(int pid, int channel, float*& address);
KOVA_EXPORT int KDX_PortWriteChannel(int pid, int channel, float* data);
KOVA_EXPORT int KDX_PortReadChannel(int pid, int channel, float* data);
// Without a count: a whole block.
KOVA_EXPORT int KDX_PortReadDone(int pid);
KOVA_EXPORT int KDX_PortReadDone(int pid, int count);
KOVA_EXPORT int KDX_PortWriteDone(int pid);
KOVA_EXPORT int KDX_PortWriteDone(int pid, int count);
