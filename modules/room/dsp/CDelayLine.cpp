#include "CDelayLine.h"

#include <algorithm>
#include <cstring>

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
}

void CDelayLine::Write(const float* block, int frames)
{
    if (frames <= 0)
        return;
    if (static_cast<unsigned>(frames) > kLength) {
        writeIndex = (writeIndex + static_cast<unsigned>(frames) - kLength) & kMask;
        block += frames - static_cast<int>(kLength);
        frames = static_cast<int>(kLength);
    }
    while (frames > 0) {
        const int run = std::min(frames, static_cast<int>(kLength - writeIndex));
        std::memcpy(buffer.data() + writeIndex, block, static_cast<std::size_t>(run) * sizeof(float));
        writeIndex = (writeIndex + static_cast<unsigned>(run)) & kMask;
        block += run;
        frames -= run;
    }
}

}  // namespace sonvia::room
