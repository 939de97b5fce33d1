#pragma once

#include <string>

// A sound device the output module plays on: interleaved stereo float blocks.
// Write blocks until the device has room for the block, and that wait paces
// the whole engine.
class IOutputDevice {
public:
    virtual ~IOutputDevice() = default;
    // False with the reason in `error` when the device cannot play.
    virtual bool Open(int sampleRate, int framesPerBlock, std::wstring& error) = 0;
    // Never allocates; false when the device failed, see LastError.
    virtual bool Write(const float* interleaved, int frames) = 0;
    virtual std::wstring LastError() const = 0;
    virtual void Close() = 0;
};
