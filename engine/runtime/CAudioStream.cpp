/*
 * Keeps the stream's play times, listener counts and sample rate in atomics, while the audio
 * buffer size lives in a system parameter reached through the director. Setters drop values out of
 * range instead of reporting them, except for the buffer size, which logs an error. The total play
 * time bounds the current one, so it has to be set first: after Reset it is 0, and the position
 * cannot leave 0 until a total is given.
 */
#include "CAudioStream.h"

#include "AudioBufferSize.h"
#include "CDirector.h"
#include "CParameterManager.h"
#include "CSystemParameters.h"
#include "KovaLog.h"

namespace {
CParameter* bufferSizeParameter()
{
    // The manager is null before the director is initialized and after it is closed. The buffer
    // size then reads as 0, and setting it does nothing.
    CParameterManager* manager = CDirector::GetInstance()->GetParameterManager();
    return manager != nullptr ? manager->GetParameter(sonvia::parameters::kAudioBufferSize) : nullptr;
}
}  // namespace

int CAudioStream::GetAudioBufferSize()
{
    CParameter* parameter = bufferSizeParameter();
    return parameter != nullptr ? static_cast<int>(parameter->ValueAt(0)) : 0;
}

void CAudioStream::SetAudioBufferSize(int size)
{
    if (!IsValidAudioBufferSize(size)) {
        kova::log::Error(L"The audio buffer size must be a power of 2, requested value = " + std::to_wstring(size));
        return;
    }
    // Parameters hold floats; accepted sizes go no higher than 32768, so the conversion is exact.
    if (CParameter* parameter = bufferSizeParameter())
        parameter->SetParameterValue(static_cast<float>(size), 0, false, true);
}

void CAudioStream::SetSampleRate(int rate)
{
    // Stores the rate only while it is still 0, so the first caller wins and later rates are
    // ignored until Reset.
    int unset = 0;
    mSampleRate.compare_exchange_strong(unset, rate);
}

void CAudioStream::SetTotalPlayTime(int milliseconds)
{
    if (milliseconds >= 0 || milliseconds == kIndeterminateLength)
        mTotalPlayTime = milliseconds;
}

void CAudioStream::SetCurrentPlayTime(int milliseconds)
{
    const int total = mTotalPlayTime;
    if (milliseconds >= 0 && (total == kIndeterminateLength || milliseconds <= total)) {
        mCurrentPlayTime = milliseconds;
        ++mPlayTimeMoves;
    }
}

int CAudioStream::IncrementPlayTime(int milliseconds)
{
    // The limit is read once, so a total changed during the loop takes effect at the next call.
    const int total = mTotalPlayTime;
    int current = mCurrentPlayTime.load();
    int next;
    // A failed exchange reloads current, and the sum is redone from the newer value, so concurrent
    // increments are not lost. With total 1000 and current 990, adding 20 gives 1020, cut to 1000.
    do {
        next = current + milliseconds;
        if (total != kIndeterminateLength && next > total)
            next = total;
    } while (!mCurrentPlayTime.compare_exchange_weak(current, next));
    ++mPlayTimeMoves;
    return next;
}

void CAudioStream::SetActiveListeners(int count)
{
    if (count > 0)
        mActiveListeners = count;
}

void CAudioStream::SetMaxListeners(int count)
{
    // A nonzero maximum can only go down: with 4 stored, 2 replaces it and 6 is ignored.
    const int stored = mMaxListeners;
    if (stored == 0 || stored > count)
        mMaxListeners = count;
}

void CAudioStream::Reset()
{
    mTotalPlayTime = 0;
    mCurrentPlayTime = 0;
    // Going back to 0 counts as a move too, so a reader comparing counters notices the reset.
    ++mPlayTimeMoves;
    mMaxListeners = 1;
    mActiveListeners = 1;
    mSampleRate = 0;
    mContinuousPlay = true;
    mEndFrame = -1;
}
