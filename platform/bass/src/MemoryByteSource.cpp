/*
 * Serves reads from a fixed memory block, copying at most what is left after the position.
 */
#include "MemoryByteSource.h"

#include <cstring>

namespace sonvia::bass {

int64_t MemoryByteSource::read(void* buffer, int64_t size)
{
    if (size <= 0 || mPosition >= mSize)
        return 0;
    if (size > mSize - mPosition)
        size = mSize - mPosition;
    std::memcpy(buffer, mData + mPosition, static_cast<size_t>(size));
    mPosition += size;
    return size;
}

bool MemoryByteSource::seek(int64_t offset)
{
    // The end itself is a valid target; reads there return 0.
    if (offset < 0 || offset > mSize)
        return false;
    mPosition = offset;
    return true;
}

} // namespace sonvia::bass
