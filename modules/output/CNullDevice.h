#pragma once

#include "CRealTimePacer.h"
#include "IOutputDevice.h"

// Discards the sound at the pace a real device would play it, so the engine
// runs in real time on a machine without a sound card.
class CNullDevice : public IOutputDevice {
public:
    bool Open(int sampleRate, int framesPerBlock, std::wstring& error) override;
    bool Write(const float* interleaved, int frames) override;
    std::wstring LastError() const override { return L""; }
    void Close() override {}

private:
    CRealTimePacer mPacer;
};
