#pragma once

#include <vector>

namespace sonvia::room {

// Circular sample buffer of one ear's path. The delay is the distance from the
// read to the write position around the ring.
class CDelayLine {
public:
    static constexpr unsigned kLength = 16384;  // about 0.37 s at 44100 Hz
    static constexpr unsigned kMask = kLength - 1;
    // The longest delay the ring can hold; one more would put read on write.
    static constexpr unsigned kMaxDelay = kLength - 1;

    CDelayLine();

    // Silence, both positions at 0; keeps the allocation.
    void Reset();
    // Write position to 0 and the read position delay samples behind it.
    void SetDelay(unsigned delay);
    unsigned GetDelay() const;

    std::vector<float> buffer;
    unsigned writeIndex = 0;
    unsigned readIndex = 0;
};

}  // namespace sonvia::room
