#include "CReadCursor.h"

#include <algorithm>
#include <cstdlib>

#include "PathKernels.h"
#include "SReadSegment.h"

namespace sonvia::room {

namespace {

constexpr unsigned kLength = CDelayLine::kLength;
constexpr unsigned kMask = CDelayLine::kMask;

// Adds each segment into out as it comes.
struct AddingSink {
    float* out;
    float rampLength;

    void operator()(const SReadSegment& s)
    {
        const int frames = s.last - s.first;
        if (s.dry == nullptr)
            AddSilence(out + s.first, frames);
        else if (s.gains->ramp)
            AddRampedMix(out + s.first, s.dry, s.shadowed, *s.gains, rampLength, s.offset, frames);
        else
            AddMix(out + s.first, s.dry, s.shadowed, s.gains->scale, s.gains->scale_1, frames);
    }
};

// Keeps the segments.
struct ListingSink {
    SReadSegment* segments;
    int count = 0;

    void operator()(const SReadSegment& s) { segments[count++] = s; }
};

}  // namespace

void CReadCursor::Initialize(unsigned delay, int newBlockSize)
{
    lag = std::min(delay, CDelayLine::kMaxDelay);
    blockSize = std::max(newBlockSize, 0);
    // A read reaches back at most the longest delay: that many samples span
    // this many blocks besides the current one.
    const unsigned block = static_cast<unsigned>(blockSize);
    const std::size_t blocks = blockSize > 0 ? (CDelayLine::kMaxDelay + block - 1) / block + 1 : 0;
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
    AddingSink sink{out, static_cast<float>(frames - 1)};
    Walk(lines, in, filtered, frames, gains, change, step, sink);
}

int CReadCursor::Plan(const CSourceLines& lines, const float* in, const float* filtered, int frames,
                      const Gains& gains, int change, int step, SReadSegment* segments)
{
    ListingSink sink{segments};
    Walk(lines, in, filtered, frames, gains, change, step, sink);
    return sink.count;
}

template <typename Sink>
void CReadCursor::Walk(const CSourceLines& lines, const float* in, const float* filtered, int frames,
                       const Gains& gains, int change, int step, Sink& sink)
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
            AddRun(lines, in, filtered, frames, first, where + 1, at, sink);
            at = (at + 1) & kMask;
            first = where + 1;
        } else {
            AddRun(lines, in, filtered, frames, first, where, at, sink);
            at = (at - 1) & kMask;
            first = where;
        }
    }
    AddRun(lines, in, filtered, frames, first, frames, at, sink);
    lag = at;
}

// Samples first..last-1 as heard at a steady delay of at samples: each one
// from the block being written (in, filtered), from the lines, or silence from
// before the run, with the gains of the block that wrote it. A stretch no
// longer than a block gives at most five segments.
template <typename Sink>
void CReadCursor::AddRun(const CSourceLines& lines, const float* in, const float* filtered, int frames, int first,
                         int last, unsigned at, Sink& sink) const
{
    const long long block = lines.Blocks();
    const long long start = block * frames;  // the current block's first sample
    const std::size_t blocks = history.size();
    const float* dry = lines.Dry().Data();
    const float* shadowed = lines.Shadowed().Data();
    while (first < last) {
        const long long sample = start + first - static_cast<long long>(at);
        SReadSegment segment;
        segment.first = first;
        int run = last - first;
        if (sample < 0) {
            run = static_cast<int>(std::min<long long>(run, -sample));
        } else if (sample >= start) {
            const int offset = static_cast<int>(sample - start);
            segment.dry = in + offset;
            segment.shadowed = filtered + offset;
            segment.gains = &history[static_cast<std::size_t>(block % static_cast<long long>(blocks))];
            segment.offset = offset;
        } else {
            const long long written = sample / frames;
            const int offset = static_cast<int>(sample - written * frames);
            const unsigned slot = static_cast<unsigned>(sample) & kMask;
            run = static_cast<int>(std::min<long long>({static_cast<long long>(run), frames - offset, start - sample,
                                                        static_cast<long long>(kLength - slot)}));
            segment.dry = dry + slot;
            segment.shadowed = shadowed + slot;
            segment.gains = &history[static_cast<std::size_t>(written % static_cast<long long>(blocks))];
            segment.offset = offset;
        }
        segment.last = first + run;
        sink(segment);
        first += run;
    }
}

}  // namespace sonvia::room
