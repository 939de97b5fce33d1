/*
 * Allocates zeroed sample blocks and reports failure as null, without throwing.
 */
#include "PortStorage.h"

#include <climits>
#include <new>

std::unique_ptr<float[]> AllocateBlocks(int blocks, int channels, int channelSize)
{
    if (blocks < 1 || channels < 1 || channelSize < 1)
        return nullptr;
    // Widened before multiplying, because two large ints would overflow before the limit could be
    // tested.
    const long long blockSize = static_cast<long long>(channels) * channelSize;
    if (blockSize > INT_MAX)
        return nullptr;
    return std::unique_ptr<float[]>(new (std::nothrow) float[static_cast<size_t>(blockSize * blocks)]());
}
