#include "CPlayClock.h"

#include "ITransportControls.h"

#include <algorithm>
#include <climits>

void CPlayClock::Start(int sampleRate)
{
    mSampleRate = std::max(sampleRate, 1);
    Rebase(mStream->GetCurrentPlayTime());
    mEndSignalled = false;
}

void CPlayClock::Rebase(int milliseconds)
{
    mBase = milliseconds;
    mFrames = 0;
    mPublished = milliseconds;
}

CPlayClock::Tick CPlayClock::Advance(int frames)
{
    const int total = mStream->GetTotalPlayTime();
    const int current = mStream->GetCurrentPlayTime();
    if (current != mPublished)
        Rebase(current);
    mFrames += std::max(frames, 0);
    long long time = std::min<long long>(mBase + mFrames * 1000 / mSampleRate, INT_MAX);
    if (total >= 0 && time >= total) {
        // The stream refuses a position past the end; holding the count
        // there keeps it from jumping when a longer song arrives.
        time = total;
        Rebase(total);
    }
    mStream->SetCurrentPlayTime(static_cast<int>(time));
    mPublished = static_cast<int>(time);
    const bool atEnd = total > 0 && time >= total;
    const bool ended = atEnd && !mEndSignalled;
    // Armed again once the position is before the end (a new song, a seek back).
    mEndSignalled = atEnd;
    return {mPublished, ended};
}
