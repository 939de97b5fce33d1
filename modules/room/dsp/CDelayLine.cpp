#include "CDelayLine.h"

#include <algorithm>

namespace sonvia::room {

static_assert((CDelayLine::kLength & CDelayLine::kMask) == 0, "the ring wraps by masking");

CDelayLine::CDelayLine()
{
    Reset();
}

void CDelayLine::Reset()
{
    buffer.assign(kLength, 0.0f);
    writeIndex = 0;
    readIndex = 0;
}

void CDelayLine::SetDelay(unsigned delay)
{
    writeIndex = 0;
    const unsigned d = std::min(delay, kMaxDelay);
    readIndex = (kLength - d) & kMask;
}

unsigned CDelayLine::GetDelay() const
{
    return (writeIndex - readIndex) & kMask;
}

}  // namespace sonvia::room
