#pragma once

#include <array>

#include "CSource.h"
#include "CSourceLines.h"
#include "SReadSegment.h"

namespace sonvia::room {

// Adds the paths of one source into one ear's block, path after path for
// every sample. Where the paths' segments allow, all seven are added in one
// pass over the block instead of seven.
class CPathMixer {
public:
    static constexpr int kPaths = 7;

    // paths: the direct source, then its images; their channel's gains and
    // delays are derived for this block.
    void Render(CSource* const* paths, int count, int channel, const CSourceLines& lines, const float* in,
                const float* filtered, int frames, float* out);

private:
    static constexpr int kCapacity = CReadCursor::SegmentsFor(CSource::kMaxDelayChangePerBlock);

    void Mix(const int* counts, int frames, float* out) const;

    std::array<std::array<SReadSegment, kCapacity>, kPaths> segments;
};

}  // namespace sonvia::room
