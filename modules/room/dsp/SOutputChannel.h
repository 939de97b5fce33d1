#pragma once

#include "CReadCursor.h"

namespace sonvia::room {

// One ear's view of a path: what the model derived for this block and the
// previous one, and where it reads its source's lines.
struct SOutputChannel {
    int angle = 0;            // observation angle at this ear, 0..180 degrees
    float scale = 0.0f;       // gain of the dry input
    float scale_1 = 0.0f;     // gain of the low-passed input
    float prevScale = 0.0f;
    float prevScale_1 = 0.0f;
    int delay = 0;            // target delay, samples
    int prevDelay = 0;
    int pendingDelay = 0;     // part of a delay change held back for later blocks
    unsigned derivedVersion = 0;  // the model's scene when this block's numbers were derived
    int derivedEar = 0;           // and the ear angle they were derived for
    CReadCursor cursor;
};

}  // namespace sonvia::room
