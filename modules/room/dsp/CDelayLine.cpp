/*
 * Keeps the latest samples of one signal in a ring whose index wraps by masking, so the newest
 * sample replaces the oldest. A block either goes in through Write or is filled in place at the
 * address NextBlock lends, after which Skip must move the index on.
 */
#include "CDelayLine.h"

#include <algorithm>
#include <cstring>

namespace sonvia::room {

static_assert((CDelayLine::kLength & CDelayLine::kMask) == 0, "the ring wraps by masking");

CDelayLine::CDelayLine() : owned(kLength, 0.0f), data(owned.data()) {}

CDelayLine::CDelayLine(float* storage) : data(storage)
{
    Reset();
}

void CDelayLine::Reset()
{
    std::fill(data, data + kLength, 0.0f);
    writeIndex = 0;
}

void CDelayLine::Write(const float* block, int frames)
{
    if (frames <= 0)
        return;
    // Only the end can survive, so the index moves as if the start had been written too: 20000
    // frames from slot 0 drop 3616 and begin at slot 3616.
    if (static_cast<unsigned>(frames) > kLength) {
        writeIndex = (writeIndex + static_cast<unsigned>(frames) - kLength) & kMask;
        block += frames - static_cast<int>(kLength);
        frames = static_cast<int>(kLength);
    }
    while (frames > 0) {
        const int run = std::min(frames, static_cast<int>(kLength - writeIndex));
        std::memcpy(data + writeIndex, block, static_cast<std::size_t>(run) * sizeof(float));
        writeIndex = (writeIndex + static_cast<unsigned>(run)) & kMask;
        block += run;
        frames -= run;
    }
}

float* CDelayLine::NextBlock(int frames)
{
    if (frames <= 0 || writeIndex + static_cast<unsigned>(frames) > kLength)
        return nullptr;
    return data + writeIndex;
}

void CDelayLine::Skip(int frames)
{
    if (frames > 0)
        writeIndex = (writeIndex + static_cast<unsigned>(frames)) & kMask;
}

}  // namespace sonvia::room
