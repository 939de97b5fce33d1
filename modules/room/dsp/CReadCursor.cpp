#include "CReadCursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// Equal to the last bit: -0 and +0 may add up differently.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Keeps the segments, joining one to the last where it reads on from it
// with the same steady gains (blocks written one after the other).
struct ListingSink {
    SReadSegment* segments;
    int count = 0;

    void operator()(const SReadSegment& s)
    {
        if (count > 0) {
            SReadSegment& last = segments[count - 1];
            const int length = last.last - last.first;
            if (last.last == s.first && last.dry != nullptr && s.dry != nullptr && last.dry + length == s.dry &&
                last.shadowed + length == s.shadowed && !last.gains->ramp && !s.gains->ramp &&
                SameBits(last.gains->scale, s.gains->scale) && SameBits(last.gains->scale_1, s.gains->scale_1)) {
                last.last = s.last;
                return;
            }
        }
        segments[count++] = s;
    }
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
    const int current = static_cast<int>(lines.Blocks() % static_cast<long long>(history.size()));
    history[static_cast<std::size_t>(current)] = gains;
    const Block block{lines, in, filtered, frames, current};

    unsigned at = lag;
    int first = 0;
    // Every step-th sample, |change| times: a repeat hears its sample once
    // more (the delay grows by one after it), a skip hears the next sample in
    // its place (the delay shrinks by one from it on).
    for (int event = 1; event <= std::abs(change); ++event) {
        const int where = event * step - 1;
        if (change > 0) {
            AddRun(block, first, where + 1, at, sink);
            at = (at + 1) & kMask;
            first = where + 1;
        } else {
            AddRun(block, first, where, at, sink);
            at = (at - 1) & kMask;
            first = where;
        }
    }
    AddRun(block, first, frames, at, sink);
    lag = at;
}

// Samples first..last-1 as heard at a steady delay of at samples: each one
// from the block being written (in, filtered), from the lines, or silence from
// before the run, with the gains of the block that wrote it. A stretch no
// longer than a block gives at most five segments.
template <typename Sink>
void CReadCursor::AddRun(const Block& block, int first, int last, unsigned at, Sink& sink) const
{
    const int frames = block.frames;
    const unsigned length = static_cast<unsigned>(frames);
    // The current block's first sample, counted from the start of the run.
    const long long start = block.lines.Blocks() * frames;
    const unsigned written = static_cast<unsigned>(start) & kMask;  // its slot in the lines
    const int blocks = static_cast<int>(history.size());
    const float* dry = block.lines.Dry().Data();
    const float* shadowed = block.lines.Shadowed().Data();
    while (first < last) {
        // How far before the current block's start the sample lies.
        const long long back = static_cast<long long>(at) - first;
        SReadSegment segment;
        segment.first = first;
        int run = last - first;
        if (back > start) {
            run = static_cast<int>(std::min<long long>(run, back - start));
        } else if (back <= 0) {
            const int offset = static_cast<int>(-back);
            segment.gains = &history[static_cast<std::size_t>(block.current)];
            segment.offset = offset;
            if (block.lines.HoldsCurrent()) {
                const unsigned slot = (written + static_cast<unsigned>(offset)) & kMask;
                run = std::min(run, static_cast<int>(kLength - slot));
                segment.dry = dry + slot;
                segment.shadowed = shadowed + slot;
            } else {
                segment.dry = block.in + offset;
                segment.shadowed = block.filtered + offset;
            }
        } else {
            // back is at most the longest delay: a few blocks, all in the history.
            const unsigned behind = static_cast<unsigned>(back);
            const unsigned blocksBack = (behind + length - 1) / length;
            const int offset = static_cast<int>(blocksBack * length - behind);
            const unsigned slot = (written - behind) & kMask;
            run = std::min({run, frames - offset, static_cast<int>(behind), static_cast<int>(kLength - slot)});
            int writer = block.current - static_cast<int>(blocksBack);
            if (writer < 0)
                writer += blocks;
            segment.dry = dry + slot;
            segment.shadowed = shadowed + slot;
            segment.gains = &history[static_cast<std::size_t>(writer)];
            segment.offset = offset;
        }
        segment.last = first + run;
        sink(segment);
        first += run;
    }
}

}  // namespace sonvia::room
