#pragma once

#include <vector>

#include "CSourceLines.h"

namespace sonvia::room {

struct SReadSegment;

// One path's way into its source's lines: how far behind the write position
// it reads, and the gains each recent block of the path was mixed with. A
// sample is heard with the gains of the block in which it was written, as if
// every path kept a ring of its own mixed signal.
class CReadCursor {
public:
    // The mix of one block: dry and low-passed gains, and whether they ramp
    // over the block from the previous block's pair.
    struct Gains {
        float scale = 0.0f;
        float scale_1 = 0.0f;
        float prevScale = 0.0f;
        float prevScale_1 = 0.0f;
        bool ramp = false;
    };

    // Most segments one block can take when its delay moves by maxChange.
    static constexpr int SegmentsFor(int maxChange) { return 5 * (maxChange + 1); }

    // Reads delay samples behind the write position (at most the ring's
    // longest delay); the gain history is sized for blocks of blockSize.
    void Initialize(unsigned delay, int blockSize);
    // Zero delay, no history.
    void Reset();
    unsigned GetDelay() const { return lag; }

    // Adds the block this path hears into out, before the block is written to
    // the lines; in and filtered are that block, unless the lines hold it
    // already. A delay change of change samples (positive: the delay grows)
    // repeats or skips one sample every step samples, change times.
    void Read(const CSourceLines& lines, const float* in, const float* filtered, int frames, const Gains& gains,
              int change, int step, float* out);
    // The same block as segments in sample order instead of sums; returns how
    // many (at most SegmentsFor(|change|)), 0 when nothing is heard.
    int Plan(const CSourceLines& lines, const float* in, const float* filtered, int frames, const Gains& gains,
             int change, int step, SReadSegment* segments);

private:
    // What one block reads: the lines, the block being written, and the
    // history slot of its gains.
    struct Block {
        const CSourceLines& lines;
        const float* in;
        const float* filtered;
        int frames;
        int current;
    };

    template <typename Sink>
    void Walk(const CSourceLines& lines, const float* in, const float* filtered, int frames, const Gains& gains,
              int change, int step, Sink& sink);
    template <typename Sink>
    void AddRun(const Block& block, int first, int last, unsigned at, Sink& sink) const;

    unsigned lag = 0;
    int blockSize = 0;
    std::vector<Gains> history;  // block b's gains at b modulo the size
};

}  // namespace sonvia::room
