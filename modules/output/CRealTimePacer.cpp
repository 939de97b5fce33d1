/*
 * Turns a running count of frames into points in time. Start fixes the origin and must come first;
 * each Next answers with the time at which the frames handed before it have played, then adds its
 * own.
 */
#include "CRealTimePacer.h"

#include <algorithm>

void CRealTimePacer::Start(int sampleRate, int framesPerBlock, Clock::time_point now)
{
    mSampleRate = std::max(sampleRate, 1);
    mStart = now;
    mHandedFrames = 0;
    mBlockDuration = DurationOf(std::max(framesPerBlock, 1));
}

CRealTimePacer::Clock::duration CRealTimePacer::DurationOf(long long frames) const
{
    // Whole seconds apart, so the nanosecond product cannot overflow.
    const long long seconds = frames / mSampleRate;
    const long long rest = frames % mSampleRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds) +
                                                       std::chrono::nanoseconds(rest * 1000000000LL / mSampleRate));
}

CRealTimePacer::Clock::time_point CRealTimePacer::Next(int frames, Clock::time_point now)
{
    Clock::time_point deadline = mStart + DurationOf(mHandedFrames);
    // With 10 ms blocks and a deadline of 10 ms, a call at 15 ms keeps the pace, while one at 21
    // ms moves the origin.
    if (now > deadline + mBlockDuration) {
        mStart = now;
        mHandedFrames = 0;
        deadline = now;
    }
    mHandedFrames += std::max(frames, 0);
    return deadline;
}
