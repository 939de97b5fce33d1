#pragma once

#include <AL/alc.h>

#include <string>
#include <vector>

// The peer renderer: OpenAL Soft with HRTF on, through its loopback device
// (ALC_SOFT_loopback), one mono source per input channel at the room core's
// default places around the listener. Throws std::runtime_error when OpenAL
// Soft, its loopback device or HRTF is not available.
class OpenAlRenderer {
public:
    OpenAlRenderer(int sampleRate, const std::vector<std::vector<float>>& channels);
    ~OpenAlRenderer();
    OpenAlRenderer(const OpenAlRenderer&) = delete;
    OpenAlRenderer& operator=(const OpenAlRenderer&) = delete;

    // Plays every source from the start and renders the whole input in
    // blocks; returns the calling thread's CPU seconds.
    double Render(int blockFrames);
    std::string HrtfName() const { return mHrtfName; }

private:
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
    std::vector<unsigned> mBuffers;
    std::vector<unsigned> mSources;
    long mFrames = 0;
    std::string mHrtfName;
};
