#include "CPathMixer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "PathKernels.h"

namespace sonvia::room {

namespace {

// From a segment's dry samples to its low-passed ones, in floats.
std::ptrdiff_t Distance(const SReadSegment& s)
{
    return (reinterpret_cast<std::intptr_t>(s.shadowed) - reinterpret_cast<std::intptr_t>(s.dry)) /
           static_cast<std::ptrdiff_t>(sizeof(float));
}

}  // namespace

void CPathMixer::Render(CSource* const* paths, int count, int channel, const CSourceLines& lines, const float* in,
                        const float* filtered, int frames, float* out)
{
    int changes[kPaths] = {};
    bool together = count == kPaths && frames > 1;
    for (int p = 0; p < count; ++p) {
        if (paths[p]->blockSize != frames) {
            together = false;
            continue;
        }
        changes[p] = paths[p]->TakeDelayChange(channel);
        // Only a limited change fits the segment lists.
        together = together && std::abs(changes[p]) <= CSource::kMaxDelayChangePerBlock;
    }
    if (!together) {
        for (int p = 0; p < count; ++p) {
            CSource& path = *paths[p];
            if (path.blockSize != frames)
                continue;
            path.outputs[static_cast<std::size_t>(channel)].cursor.Read(
                lines, in, filtered, frames, path.BlockGains(channel, changes[p]), changes[p],
                path.ChangeStep(changes[p]), out);
        }
        return;
    }
    int counts[kPaths];
    for (int p = 0; p < kPaths; ++p) {
        CSource& path = *paths[p];
        counts[p] = path.outputs[static_cast<std::size_t>(channel)].cursor.Plan(
            lines, in, filtered, frames, path.BlockGains(channel, changes[p]), changes[p], path.ChangeStep(changes[p]),
            segments[static_cast<std::size_t>(p)].data());
    }
    Mix(counts, frames, out);
}

// Walks the block in stretches over which every path reads one segment: at
// steady gains all seven are added in one pass, otherwise path after path.
void CPathMixer::Mix(const int* counts, int frames, float* out) const
{
    const float rampLength = static_cast<float>(frames - 1);
    int next[kPaths] = {};
    int from = 0;
    while (from < frames) {
        int to = frames;
        bool steady = true;
        const SReadSegment* current[kPaths];
        for (int p = 0; p < kPaths; ++p) {
            const SReadSegment* s = &segments[static_cast<std::size_t>(p)][static_cast<std::size_t>(next[p])];
            if (next[p] >= counts[p] || s->first > from)
                return;  // a plan that does not cover the block; cannot happen
            current[p] = s;
            to = std::min(to, s->last);
            steady = steady && s->dry != nullptr && !s->gains->ramp;
        }
        const int length = to - from;
        // The lines and the model's block keep the low-passed samples at one
        // distance from the dry ones; another caller's block may not.
        for (int p = 0; p < kPaths && steady; ++p)
            steady = Distance(*current[p]) == static_cast<std::ptrdiff_t>(CSourceLines::kDistance);
        if (steady) {
            const float* dry[kPaths];
            float a[kPaths];
            float b[kPaths];
            for (int p = 0; p < kPaths; ++p) {
                const SReadSegment& s = *current[p];
                dry[p] = s.dry + (from - s.first);
                a[p] = s.gains->scale;
                b[p] = s.gains->scale_1;
            }
            AddSevenMixes(out + from, dry, a, b, length);
        } else {
            for (int p = 0; p < kPaths; ++p) {
                const SReadSegment& s = *current[p];
                const int skip = from - s.first;
                if (s.dry == nullptr)
                    AddSilence(out + from, length);
                else if (s.gains->ramp)
                    AddRampedMix(out + from, s.dry + skip, s.shadowed + skip, *s.gains, rampLength, s.offset + skip,
                                 length);
                else
                    AddMix(out + from, s.dry + skip, s.shadowed + skip, s.gains->scale, s.gains->scale_1, length);
            }
        }
        for (int p = 0; p < kPaths; ++p)
            if (current[p]->last == to)
                ++next[p];
        from = to;
    }
}

}  // namespace sonvia::room
