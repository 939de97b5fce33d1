#include "CPlayClock.h"

#include "ITransportControls.h"

#include <algorithm>
#include <climits>

void CPlayClock::Start(int sampleRate)
{
    mSampleRate = std::max(sampleRate, 1);
    const int current = mStream->GetCurrentPlayTime();
    Rebase(current);
    mPosition = static_cast<long long>(current) * mSampleRate / 1000;
    mOwnMoves = mStream->GetPlayTimeMoves();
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
    frames = std::max(frames, 0);
    const int total = mStream->GetTotalPlayTime();
    const unsigned seen = mStream->GetPlayTimeMoves();
    const int current = mStream->GetCurrentPlayTime();
    if (current != mPublished || seen != mOwnMoves) {
        // Moved by a seek or a new song: the song's frames count from there.
        Rebase(current);
        mPosition = static_cast<long long>(current) * mSampleRate / 1000;
    }
    const long long end = mStream->GetEndFrame();
    int ofSong = frames;
    bool atEnd = false;
    if (end >= 0 && mPosition + frames >= end) {
        ofSong = static_cast<int>(std::clamp<long long>(end - mPosition, 0, frames));
        atEnd = true;
    }
    mPosition += frames;

    mFrames += frames;
    long long time = std::min<long long>(mBase + mFrames * 1000 / mSampleRate, INT_MAX);
    if (total >= 0 && time >= total) {
        // The stream refuses a position past the total; holding the count
        // there keeps it from jumping when a longer song arrives.
        time = total;
        Rebase(total);
    }
    // A move by someone else while this block was counted wins: the time is
    // left to it, and the next block starts from there.
    if (mStream->GetPlayTimeMoves() == seen) {
        mStream->SetCurrentPlayTime(static_cast<int>(time));
        const unsigned after = mStream->GetPlayTimeMoves();
        mOwnMoves = after - seen <= 1 ? after : seen;
        mPublished = static_cast<int>(time);
    } else {
        mPublished = mStream->GetCurrentPlayTime();
    }
    const bool ended = atEnd && !mEndSignalled;
    // Armed again once the position is before the end (a new song, a seek back).
    mEndSignalled = atEnd;
    return {mPublished, ended, ofSong};
}

int CPlayClock::PlayedTime(const Tick& tick) const
{
    return mStream->GetPlayTimeMoves() != mOwnMoves ? mStream->GetCurrentPlayTime() : tick.playTime;
}
