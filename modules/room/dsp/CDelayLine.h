#pragma once

#include <vector>

namespace sonvia::room {

// The ring one signal of a source is written into, a block at a time; the
// source's paths read it back through cursors of their own. Sample t after
// the start of a run sits at slot t mod kLength.
class CDelayLine {
public:
    static constexpr unsigned kLength = 16384;  // about 0.37 s at 44100 Hz
    static constexpr unsigned kMask = kLength - 1;
    // The longest delay the ring can hold; one more would put read on write.
    static constexpr unsigned kMaxDelay = kLength - 1;

    CDelayLine();
    // Over kLength floats that the caller owns and keeps for the line's life.
    explicit CDelayLine(float* storage);
    CDelayLine(const CDelayLine&) = delete;
    CDelayLine& operator=(const CDelayLine&) = delete;

    // Silence, write position at 0; keeps the allocation.
    void Reset();
    // Appends a block; of a block longer than the ring only its end stays.
    void Write(const float* block, int frames);
    // Where the next block of `frames` samples goes when it lies in one piece
    // (null when it would wrap round the end); Skip then moves past what was
    // written there.
    float* NextBlock(int frames);
    void Skip(int frames);

    const float* Data() const { return data; }
    unsigned WriteIndex() const { return writeIndex; }

private:
    std::vector<float> owned;
    float* data;
    unsigned writeIndex = 0;
};

}  // namespace sonvia::room
