/*
 * Holds the transport state of one audio stream. Each value is a separate atomic, so single reads
 * and writes are free of data races, but two getters called in a row may straddle an update.
 */
#pragma once

#include "ITransportControls.h"

#include <atomic>

class CAudioStream : public IAudioStream {
public:
    // As a total play time this means the length is unknown, and it lifts the upper limit on the
    // current play time.
    static constexpr int kIndeterminateLength = -1;

    int GetAudioBufferSize() override;
    void SetAudioBufferSize(int size) override;
    int GetSampleRate() override { return mSampleRate; }
    void SetSampleRate(int rate) override;
    int GetTotalPlayTime() override { return mTotalPlayTime; }
    void SetCurrentPlayTime(int milliseconds) override;
    int GetCurrentPlayTime() override { return mCurrentPlayTime; }
    void SetTotalPlayTime(int milliseconds) override;
    int IncrementPlayTime(int milliseconds) override;
    int GetActiveListeners() override { return mActiveListeners; }
    void SetActiveListeners(int count) override;
    int GetMaxListeners() override { return mMaxListeners; }
    void SetMaxListeners(int count) override;
    void SetContinuousPlay(bool continuous) override { mContinuousPlay = continuous; }
    bool IsPlayContinuous() override { return mContinuousPlay; }
    // Any value below 0 means not known.
    void SetEndFrame(long long frame) override { mEndFrame = frame < 0 ? -1 : frame; }
    long long GetEndFrame() override { return mEndFrame; }
    unsigned GetPlayTimeMoves() override { return mPlayTimeMoves; }

    void Reset();

private:
    std::atomic<int> mTotalPlayTime{0};
    std::atomic<int> mCurrentPlayTime{0};
    std::atomic<int> mMaxListeners{1};
    std::atomic<int> mActiveListeners{1};
    // 0 means no rate has been set yet, which is what lets SetSampleRate accept one.
    std::atomic<int> mSampleRate{0};
    std::atomic<bool> mContinuousPlay{true};
    std::atomic<long long> mEndFrame{-1};
    // Goes up after an accepted change of the current play time, even if the value stays the same.
    // Compare it for inequality, since it wraps around.
    std::atomic<unsigned> mPlayTimeMoves{0};
};
