#include "CSourceLines.h"

namespace sonvia::room {

void CSourceLines::Reset()
{
    dry.Reset();
    shadowed.Reset();
    blocks = 0;
}

void CSourceLines::Write(const float* in, const float* filtered, int frames)
{
    dry.Write(in, frames);
    shadowed.Write(filtered, frames);
    ++blocks;
}

}  // namespace sonvia::room
