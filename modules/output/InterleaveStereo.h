#pragma once

// out[2n] = left[n] * gain, out[2n + 1] = right[n] * gain, for n < frames.
void InterleaveStereo(const float* left, const float* right, int frames, float gain, float* out);
