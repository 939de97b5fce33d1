#pragma once

#include "IOutputDevice.h"

// A PortAudio output device in blocking mode: Write returns once the device
// has taken the block. The owner keeps a CPortAudioSession alive meanwhile.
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

private:
    int mDeviceIndex;
    void* mStream = nullptr;
    int mLastError = 0;
};
