#pragma once

#include "CDelayLine.h"

namespace sonvia::room {

// What all fourteen paths of one source read from: its dry input and its
// head-shadowed input, each written once per block, and how many blocks have
// been written since the run started.
class CSourceLines {
public:
    // Silence; the next block written is block 0.
    void Reset();
    // Appends one block of both signals, after every path has read its block.
    void Write(const float* in, const float* filtered, int frames);

    long long Blocks() const { return blocks; }
    const CDelayLine& Dry() const { return dry; }
    const CDelayLine& Shadowed() const { return shadowed; }

private:
    CDelayLine dry;
    CDelayLine shadowed;
    long long blocks = 0;
};

}  // namespace sonvia::room
