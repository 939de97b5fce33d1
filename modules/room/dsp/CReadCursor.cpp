#include "CReadCursor.h"

#include <algorithm>
#include <cstdlib>

namespace sonvia::room {

namespace {

constexpr unsigned kLength = CDelayLine::kLength;
constexpr unsigned kMask = CDelayLine::kMask;

// Where the processor has wider vectors the kernels below use them; each
// lane still does the same float multiplies and adds in the same order.
#if defined(__x86_64__) && !defined(__clang__)
#define SONVIA_WIDE_VECTORS __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define SONVIA_WIDE_VECTORS
#endif

// The path's mixed signal, b times the low-passed plus a times the dry sample,
// added sample by sample in the order a ring of its own would have given.
SONVIA_WIDE_VECTORS void AddMix(float* __restrict out, const float* __restrict dry, const float* __restrict filtered, float a, float b,
            int frames)
{
    for (int n = 0; n < frames; ++n)
        out[n] += b * filtered[n] + a * dry[n];
}

// The same while the gains ramp: sample offset first + n of its block.
SONVIA_WIDE_VECTORS void AddRampedMix(float* __restrict out, const float* __restrict dry, const float* __restrict filtered,
                  const CReadCursor::Gains& g, float rampLength, int first, int frames)
{
    for (int n = 0; n < frames; ++n) {
        const float t = static_cast<float>(first + n) / rampLength;
        const float a = g.scale * t + g.prevScale * (1.0f - t);
        const float b = g.scale_1 * t + g.prevScale_1 * (1.0f - t);
        out[n] += b * filtered[n] + a * dry[n];
    }
}

// Before the run started the ring held silence.
void AddSilence(float* out, int frames)
{
    for (int n = 0; n < frames; ++n)
        out[n] += 0.0f;
}

}  // namespace

void CReadCursor::Initialize(unsigned delay, int newBlockSize)
{
    lag = std::min(delay, CDelayLine::kMaxDelay);
    blockSize = std::max(newBlockSize, 0);
    // A read reaches back at most the longest delay: that many samples span
    // this many blocks besides the current one.
    const std::size_t blocks =
        blockSize > 0 ? (CDelayLine::kMaxDelay + static_cast<unsigned>(blockSize) - 1) / static_cast<unsigned>(blockSize) + 1 : 0;
    history.assign(blocks, Gains());
}

void CReadCursor::Reset()
{
    lag = 0;
    std::fill(history.begin(), history.end(), Gains());
}

void CReadCursor::Read(const CSourceLines& lines, const float* in, const float* filtered, int frames,
                       const Gains& gains, int change, int step, float* out)
{
    if (frames <= 0 || frames != blockSize || history.empty())
        return;
    history[static_cast<std::size_t>(lines.Blocks() % static_cast<long long>(history.size()))] = gains;

    unsigned at = lag;
    int first = 0;
    // Every step-th sample, |change| times: a repeat hears its sample once
    // more (the delay grows by one after it), a skip hears the next sample in
    // its place (the delay shrinks by one from it on).
    for (int event = 1; event <= std::abs(change); ++event) {
        const int where = event * step - 1;
        if (change > 0) {
            AddRun(lines, in, filtered, frames, first, where + 1, at, out);
            at = (at + 1) & kMask;
            first = where + 1;
        } else {
            AddRun(lines, in, filtered, frames, first, where, at, out);
            at = (at - 1) & kMask;
            first = where;
        }
    }
    AddRun(lines, in, filtered, frames, first, frames, at, out);
    lag = at;
}

// Adds out[first..last) as heard at a steady delay of at samples: each sample
// from the block being written (in, filtered), from the lines, or silence from
// before the run, with the gains of the block that wrote it.
void CReadCursor::AddRun(const CSourceLines& lines, const float* in, const float* filtered, int frames, int first,
                         int last, unsigned at, float* out) const
{
    const long long block = lines.Blocks();
    const long long start = block * frames;  // the current block's first sample
    const Gains& current = history[static_cast<std::size_t>(block % static_cast<long long>(history.size()))];
    const float rampLength = static_cast<float>(frames - 1);
    const float* dry = lines.Dry().Data();
    const float* shadowed = lines.Shadowed().Data();
    while (first < last) {
        const long long sample = start + first - static_cast<long long>(at);
        int run = last - first;
        if (sample < 0) {
            run = static_cast<int>(std::min<long long>(run, -sample));
            AddSilence(out + first, run);
        } else if (sample >= start) {
            const int offset = static_cast<int>(sample - start);
            if (current.ramp)
                AddRampedMix(out + first, in + offset, filtered + offset, current, rampLength, offset, run);
            else
                AddMix(out + first, in + offset, filtered + offset, current.scale, current.scale_1, run);
        } else {
            const long long written = sample / frames;
            const int offset = static_cast<int>(sample - written * frames);
            const unsigned slot = static_cast<unsigned>(sample) & kMask;
            run = static_cast<int>(std::min<long long>({static_cast<long long>(run), frames - offset, start - sample,
                                                        static_cast<long long>(kLength - slot)}));
            const Gains& g = history[static_cast<std::size_t>(written % static_cast<long long>(history.size()))];
            if (g.ramp)
                AddRampedMix(out + first, dry + slot, shadowed + slot, g, rampLength, offset, run);
            else
                AddMix(out + first, dry + slot, shadowed + slot, g.scale, g.scale_1, run);
        }
        first += run;
    }
}

}  // namespace sonvia::room
