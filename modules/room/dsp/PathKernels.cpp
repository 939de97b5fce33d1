/*
 * Accumulates path samples into an ear's block: one path at steady or ramping gains, plain
 * silence, or seven steady paths in one pass. Nothing here clears out, so it must hold valid
 * samples on entry, and it must not overlap the inputs. The order of the sums matters, because
 * float addition is not associative and another order could change the last bits.
 */
#include "PathKernels.h"

#include <cstddef>

#include "CSourceLines.h"
#include "WideVectors.h"

namespace sonvia::room {

SONVIA_WIDE_VECTORS void AddMix(float* __restrict out, const float* __restrict dry, const float* __restrict shadowed,
                                float a, float b, int frames)
{
    for (int n = 0; n < frames; ++n)
        out[n] += b * shadowed[n] + a * dry[n];
}

SONVIA_WIDE_VECTORS void AddRampedMix(float* __restrict out, const float* __restrict dry,
                                      const float* __restrict shadowed, const CReadCursor::Gains& gains,
                                      float rampLength, int first, int frames)
{
    const float scale = gains.scale, scale_1 = gains.scale_1;
    const float prevScale = gains.prevScale, prevScale_1 = gains.prevScale_1;
    for (int n = 0; n < frames; ++n) {
        // rampLength must not be zero: 0 / 0 would put NaN into out. In a block of 5 it is 4, so
        // sample 0 gets the old gains, sample 2 the midpoint (0.25 to 0.75 gives 0.5) and sample 4
        // the new ones.
        const float t = static_cast<float>(first + n) / rampLength;
        const float a = scale * t + prevScale * (1.0f - t);
        const float b = scale_1 * t + prevScale_1 * (1.0f - t);
        out[n] += b * shadowed[n] + a * dry[n];
    }
}

void AddSilence(float* out, int frames)
{
    // Adding zero still has an effect: a -0.0 in out becomes +0.0.
    for (int n = 0; n < frames; ++n)
        out[n] += 0.0f;
}

SONVIA_WIDE_VECTORS void AddSevenMixes(float* __restrict out, const float* const* dry, const float* a, const float* b,
                                       int frames)
{
    // One pointer a path, the low-passed samples a fixed step away: few
    // enough registers that none spills inside the loop.
    constexpr std::ptrdiff_t k = CSourceLines::kDistance;
    const float* __restrict d0 = dry[0];
    const float* __restrict d1 = dry[1];
    const float* __restrict d2 = dry[2];
    const float* __restrict d3 = dry[3];
    const float* __restrict d4 = dry[4];
    const float* __restrict d5 = dry[5];
    const float* __restrict d6 = dry[6];
    const float a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6];
    const float b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4], b5 = b[5], b6 = b[6];
    for (int n = 0; n < frames; ++n) {
        // The local sum takes the paths in index order, as seven AddMix calls in turn would, with
        // one load and one store of out per sample.
        float sum = out[n];
        sum += b0 * d0[n + k] + a0 * d0[n];
        sum += b1 * d1[n + k] + a1 * d1[n];
        sum += b2 * d2[n + k] + a2 * d2[n];
        sum += b3 * d3[n + k] + a3 * d3[n];
        sum += b4 * d4[n + k] + a4 * d4[n];
        sum += b5 * d5[n + k] + a5 * d5[n];
        sum += b6 * d6[n + k] + a6 * d6[n];
        out[n] = sum;
    }
}

}  // namespace sonvia::room
