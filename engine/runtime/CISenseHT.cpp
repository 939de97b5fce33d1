/*
 * Turns one-block storage into a port buffer: a read leaves it writable but not readable, a write
 * the reverse.
 */
#include "CISenseHT.h"


CISenseHT::CISenseHT() = default;

CISenseHT::~CISenseHT() = default;

int CISenseHT::Allocate(int channels, int channelSize)
{
    // Converts the storage result to a port status, 0 for success and 1 for failure.
    return AllocateStorage(channels, channelSize) ? 0 : 1;
}

int CISenseHT::Deallocate()
{
    ReleaseStorage();
    return 0;
}

int CISenseHT::ReadDone(int, PORT_STATE& readState, PORT_STATE& writeState)
{
    readState = PORT_NOT_READY;
    writeState = PORT_READY;
    return 0;
}

int CISenseHT::WriteDone(int, PORT_STATE& readState, PORT_STATE& writeState)
{
    readState = PORT_READY;
    writeState = PORT_NOT_READY;
    return 0;
}
