#pragma once

#include "CReadCursor.h"

namespace sonvia::room {

// A stretch of an ear's block that one path hears from one place with one
// mix: samples first..last-1 of the block read dry[0..] and shadowed[0..].
struct SReadSegment {
    int first = 0;
    int last = 0;
    const float* dry = nullptr;  // null: silence from before the run
    const float* shadowed = nullptr;
    const CReadCursor::Gains* gains = nullptr;  // the cursor's record of the writing block
    int offset = 0;  // of dry[0] in the block that wrote it, for a ramp
};

}  // namespace sonvia::room
