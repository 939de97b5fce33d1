/*
 * Ignores the samples and sleeps until the pacer's next deadline, so the caller is held to real
 * time.
 */
#include "CNullDevice.h"

#include <thread>

bool CNullDevice::Open(int sampleRate, int framesPerBlock, std::wstring&)
{
    mPacer.Start(sampleRate, framesPerBlock, CRealTimePacer::Clock::now());
    return true;
}

bool CNullDevice::Write(const float*, int frames)
{
    std::this_thread::sleep_until(mPacer.Next(frames, CRealTimePacer::Clock::now()));
    return true;
}
