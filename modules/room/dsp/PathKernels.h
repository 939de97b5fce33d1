#pragma once

#include "CReadCursor.h"

namespace sonvia::room {

// The sums a path adds into an ear's block. Each sample is b times the
// low-passed plus a times the dry sample, added to out, in float, in the
// order a ring of the path's own mixed signal would have given.

void AddMix(float* out, const float* dry, const float* shadowed, float a, float b, int frames);
// The gains ramp: first is the offset of the first sample in the block that
// wrote it, rampLength the block's length less one.
void AddRampedMix(float* out, const float* dry, const float* shadowed, const CReadCursor::Gains& gains,
                  float rampLength, int first, int frames);
// Samples from before the run started: silence, still added.
void AddSilence(float* out, int frames);
// Seven paths at steady gains, added one after the other to each sample;
// each path's low-passed samples lie CSourceLines::kDistance floats after
// its dry ones.
void AddSevenMixes(float* out, const float* const* dry, const float* a, const float* b, int frames);

}  // namespace sonvia::room
