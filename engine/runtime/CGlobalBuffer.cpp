/*
 * Maps the storage helper's result to a status: 0 for success, 1 for failure.
 */
#include "CGlobalBuffer.h"


CGlobalBuffer::CGlobalBuffer() = default;

CGlobalBuffer::~CGlobalBuffer() = default;

int CGlobalBuffer::Allocate(int channels, int channelSize)
{
    return AllocateStorage(channels, channelSize) ? 0 : 1;
}

int CGlobalBuffer::Deallocate()
{
    ReleaseStorage();
    return 0;
}

