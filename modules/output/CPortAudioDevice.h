#pragma once

#include "IOutputDevice.h"

#include <chrono>

// A PortAudio output device in blocking mode: Write returns once the device
// has taken the block, or fails once it has taken nothing for kStallLimit.
// The owner keeps a CPortAudioSession alive meanwhile.
class CPortAudioDevice : public IOutputDevice {
public:
    explicit CPortAudioDevice(int deviceIndex) : mDeviceIndex(deviceIndex) {}
    ~CPortAudioDevice() override;
    CPortAudioDevice(const CPortAudioDevice&) = delete;
    CPortAudioDevice& operator=(const CPortAudioDevice&) = delete;

    bool Open(int sampleRate, int framesPerBlock, std::wstring& error) override;
    bool Write(const float* interleaved, int frames) override;
    std::wstring LastError() const override;
    void Close() override;

    // A device that takes nothing for this long has stopped.
    static constexpr std::chrono::seconds kStallLimit{2};

private:
    // mLastError for a device that stopped taking sound (no PortAudio code).
    static constexpr int kStalled = 1;

    int mDeviceIndex;
    void* mStream = nullptr;
    int mLastError = 0;
};
