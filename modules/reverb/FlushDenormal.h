#pragma once

#include <cmath>

namespace sonvia::dsp {

// Feedback state below this level (about -600 dB) is silence; zeroing it keeps
// a decaying tail from reaching the slow subnormal range on its way down.
constexpr float kFlushThreshold = 1e-30f;

inline float FlushDenormal(float value)
{
    return std::fabs(value) < kFlushThreshold ? 0.0f : value;
}

}  // namespace sonvia::dsp
