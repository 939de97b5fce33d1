#pragma once

#include <cstdint>

#include "NetworkBuffer.h"

namespace sonvia::bass {

// Counts the MPEG audio frames that have arrived whole, walking frame header
// to frame header, so that a seek can be refused before it would wait for
// the download.
class MpegFrameMap {
public:
    explicit MpegFrameMap(int64_t audioStart) : mNext(audioStart) {}

    // Walks on over what has arrived since the last call.
    void advance(const NetworkBuffer& buffer);
    // Decoded frames (samples per channel) that the whole frames so far hold.
    int64_t samples() const { return mFrames * mSamplesPerFrame; }
    int samplesPerFrame() const { return mSamplesPerFrame; }

private:
    int64_t mNext;
    int64_t mFrames = 0;
    int mSamplesPerFrame = 0;
};

} // namespace sonvia::bass
