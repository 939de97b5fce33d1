#pragma once

#include <chrono>

// When a device that plays at the sample rate would accept the next block.
// Deadlines come from the total frame count, so they never drift; after a
// stall longer than a block (a pause, a slow graph) the pace restarts from
// now instead of rushing to catch up.
class CRealTimePacer {
public:
    using Clock = std::chrono::steady_clock;

    void Start(int sampleRate, int framesPerBlock, Clock::time_point now);
    // The time to hand over a block of `frames`; counts the block as handed.
    Clock::time_point Next(int frames, Clock::time_point now);

private:
    Clock::duration DurationOf(long long frames) const;

    Clock::time_point mStart{};
    long long mHandedFrames = 0;
    int mSampleRate = 44100;
    Clock::duration mBlockDuration{};
};
