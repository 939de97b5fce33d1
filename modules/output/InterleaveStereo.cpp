/*
 * Scales both channels by one gain while interleaving them; a count of zero or less writes
 * nothing.
 */
#include "InterleaveStereo.h"

void InterleaveStereo(const float* left, const float* right, int frames, float gain, float* out)
{
    for (int n = 0; n < frames; ++n) {
        out[2 * n] = left[n] * gain;
        out[2 * n + 1] = right[n] * gain;
    }
}
