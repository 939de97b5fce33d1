#pragma once

#include <vector>

#include "CDelayLine.h"

namespace sonvia::room {

// What all fourteen paths of one source read from: its dry input and its
// head-shadowed input, each written once per block, and how many blocks have
// been written since the run started. The shadowed line lies kDistance
// floats after the dry one, so a path reaches both through one pointer.
class CSourceLines {
public:
    static constexpr unsigned kDistance = CDelayLine::kLength;

    CSourceLines();
    CSourceLines(const CSourceLines&) = delete;
    CSourceLines& operator=(const CSourceLines&) = delete;

    // Silence; the next block written is block 0.
    void Reset();
    // Appends one block of both signals, after every path has read its block.
    void Write(const float* in, const float* filtered, int frames);

    // The block about to be read can go in first, where no path reads far
    // enough back to need what it overwrites: its paths then find the whole
    // of their block in the lines, in one piece where the ring does not wrap.
    // NextDry and NextShadowed are where its samples go when they lie in one
    // piece (null otherwise); Put writes the block, leaving samples alone
    // that are already there; Advance follows once every path has read it.
    float* NextDry(int frames) { return dry.NextBlock(frames); }
    float* NextShadowed(int frames) { return shadowed.NextBlock(frames); }
    void Put(const float* in, const float* filtered, int frames);
    void Advance();
    // Whether the block being read is in the lines already.
    bool HoldsCurrent() const { return holdsCurrent; }

    long long Blocks() const { return blocks; }
    const CDelayLine& Dry() const { return dry; }
    const CDelayLine& Shadowed() const { return shadowed; }

private:
    std::vector<float> storage;
    CDelayLine dry;
    CDelayLine shadowed;
    long long blocks = 0;
    bool holdsCurrent = false;
};

}  // namespace sonvia::room
