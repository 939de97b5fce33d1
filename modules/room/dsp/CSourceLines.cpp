/*
 * Takes each block of both signals in one of two ways: Write after the paths have read, or Put
 * before and Advance after.
 */
#include "CSourceLines.h"

namespace sonvia::room {

// storage must stay declared before the lines, which point into it.
CSourceLines::CSourceLines()
    : storage(2 * CDelayLine::kLength, 0.0f), dry(storage.data()), shadowed(storage.data() + kDistance)
{
}

void CSourceLines::Reset()
{
    dry.Reset();
    shadowed.Reset();
    blocks = 0;
    holdsCurrent = false;
}

void CSourceLines::Write(const float* in, const float* filtered, int frames)
{
    dry.Write(in, frames);
    shadowed.Write(filtered, frames);
    ++blocks;
}

void CSourceLines::Put(const float* in, const float* filtered, int frames)
{
    if (in == dry.NextBlock(frames))
        dry.Skip(frames);
    else
        dry.Write(in, frames);
    if (filtered == shadowed.NextBlock(frames))
        shadowed.Skip(frames);
    else
        shadowed.Write(filtered, frames);
    holdsCurrent = true;
}

void CSourceLines::Advance()
{
    holdsCurrent = false;
    // Counted here, not in Put, so Blocks() leaves out a block still being read.
    ++blocks;
}

}  // namespace sonvia::room
