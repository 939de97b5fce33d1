// The engine service: the listener, the song's channels, motion recording and the room.
#include "engine/Engine.h"

#include "engine/MotionEventArgs.h"

#include <algorithm>
#include <iterator>

namespace Sonvia::Services {
namespace {

// Length of the channels array in SNV_AudioFileChannels; RefreshMotionStatus stops there even if a
// source reports a larger count.
constexpr int kChannelNumbers = static_cast<int>(std::size(SNV_AudioFileChannels{}.channels));

// Positions live in the room's unit square.
float Clamped(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

// ---- listener ---------------------------------------------------------------------

void Engine::GetListenerTranslation(float* x, float* y)
{
    CheckResult(SNV_GetListenerTranslation(x, y));
}

void Engine::GetListenerPosition(float* x, float* y)
{
    GetListenerTranslation(x, y);
}

void Engine::TranslateListener(float x, float y)
{
    CheckResult(SNV_TranslateListener(Clamped(x), Clamped(y), true));
}

void Engine::RotateListener(float degrees)
{
    CheckResult(SNV_RotateListener(degrees, true));
}

void Engine::GetListenerRotation(float* degrees)
{
    CheckResult(SNV_GetListenerRotation(degrees));
}

// ---- sources ------------------------------------------------------------------------

Engine::Source* Engine::FindSource(int source)
{
    const auto found = mSources.find(source);
    // Null for a number that is not in mSources; callers test for it before touching the channels.
    return found != mSources.end() ? &found->second : nullptr;
}

const Engine::Source* Engine::FindSource(int source) const
{
    const auto found = mSources.find(source);
    return found != mSources.end() ? &found->second : nullptr;
}

int Engine::GetSourceCount() const
{
    return static_cast<int>(mSources.size());
}

int Engine::GetSourceChannelCount(int source) const
{
    const Source* found = FindSource(source);
    // 0 for an unknown source, so a loop over its channels does not run.
    return found != nullptr ? found->channels.count : 0;
}

std::wstring Engine::GetSourceName(int source) const
{
    const Source* found = FindSource(source);
    return found != nullptr ? found->path : std::wstring();
}

// An unknown source is ignored without an error. The position goes to the engine as given, unlike
// in MoveSource, which clamps it first.
void Engine::TranslateSource(int source, int channel, float x, float y, bool absolute)
{
    if (Source* found = FindSource(source))
        CheckResult(SNV_TranslateSource(&found->channels, channel, x, y, absolute));
}

// For an unknown source x and y stay unwritten, so callers need to set them beforehand.
void Engine::GetSourceTranslation(int source, int channel, float* x, float* y)
{
    if (Source* found = FindSource(source))
        CheckResult(SNV_GetSourceTranslation(&found->channels, channel, x, y));
}

void Engine::GetPrimarySourceTranslation(int channel, float* x, float* y)
{
    GetSourceTranslation(0, channel, x, y);
}

// Moves a channel of source 0 and announces it. Clamping comes first so that the engine and the
// event carry the same position, and the event counts channels from 1: moving channel 0 to (1.2,
// 0.5) fires with channel 1 at (1, 0.5).
void Engine::MoveSource(int channel, float x, float y)
{
    x = Clamped(x);
    y = Clamped(y);
    TranslateSource(0, channel, x, y, true);
    MotionEventArgs args(channel + 1, x, y, -1.0f);
    TranslationUpdate.Fire(&args, true);
}

// ---- motion -------------------------------------------------------------------------

void Engine::SetPlayMotion(bool on)
{
    mPlayMotion = on ? 1 : 0;
    SNV_SetPlayMotion(-1, on);
}

bool Engine::GetRecordMotion(int target)
{
    bool on = false;
    CheckResult(SNV_GetRecordMotion(target, &on));
    return on;
}

// Only while live (record mode 1, playing, not paused) is recording itself switched in the engine;
// otherwise just the target's motion playback changes, and enabling also clears its data.
void Engine::SetRecordEnable(int target, bool enable)
{
    const bool live = mRecordMode == 1 && SNV_IsPlaying() && !SNV_IsPaused();
    if (live && enable) {
        // Clearing comes before the refresh, which reads the data sizes: the status then no longer
        // counts the target's old motion. Its playback goes off before recording goes on.
        CheckResult(SNV_ResetMotionData(target, 0));
        RefreshMotionStatus();
        CheckResult(SNV_SetPlayMotion(target, false));
        CheckResult(SNV_SetRecordMotion(target, true));
    } else if (live) {
        // Counts what was just recorded, so listeners of UpdateMotionStatus learn of it; playback
        // then goes on with mPlayMotion kept in step.
        RefreshMotionStatus();
        mPlayMotion = 1;
        SNV_SetPlayMotion(-1, true);
        CheckResult(SNV_SetRecordMotion(target, false));
    } else if (enable) {
        CheckResult(SNV_ResetMotionData(target, 0));
        RefreshMotionStatus();
        CheckResult(SNV_SetPlayMotion(target, false));
    } else {
        CheckResult(SNV_SetPlayMotion(target, true));
    }
}

void Engine::ResetMotion()
{
    CheckResult(SNV_ResetMotionData(-1, 1));
    RefreshMotionStatus();
}

// Asks the engine for data sizes until one is above 1; a size of 0 or 1 counts as no motion. With
// rotation 1, translation 1 and channel sizes 1 and 5, the second channel settles it. Without a
// source 0 the listener's data alone decides. The event fires each time, whether or not the flag
// changed.
void Engine::RefreshMotionStatus()
{
    int count = 0;
    SNV_GetListenerRotationDataSize(&count);
    bool present = count > 1;
    if (!present) {
        SNV_GetListenerTranslationDataSize(&count);
        present = count > 1;
    }
    if (Source* song = FindSource(0)) {
        for (int channel = 0; !present && channel < song->channels.count && channel < kChannelNumbers; ++channel) {
            SNV_GetSourceTranslationDataSize(&song->channels, channel, &count);
            present = count > 1;
        }
    }
    mMotionDataPresent = present ? 1 : 0;
    UpdateMotionStatus.Fire(nullptr, false);
}

// The reset precedes the refresh so that the event reports the state after it. Playback ends up
// on, whatever SetPlayMotion chose before.
void Engine::OnSkinPreLoad()
{
    mMotionDataPresent = 0;
    CheckResult(SNV_ResetMotionData(-1, 1));
    RefreshMotionStatus();
    mPlayMotion = 1;
    SNV_SetPlayMotion(-1, true);
}

// Raises the flag for a count such as 2; 0 and 1 leave it as it was. It never lowers the flag and
// fires no event itself.
void Engine::UpdateMotionFlag(int count)
{
    if (static_cast<unsigned>(count) > 1u)
        mMotionDataPresent = 1;
}

void Engine::GetListenerRotationData(const float** data, int* count)
{
    CheckResult(SNV_GetListenerRotationData2(data, count));
}

void Engine::LoadListenerRotationData(const float* data, int count)
{
    UpdateMotionFlag(count);
    CheckResult(SNV_LoadListenerRotationData(data, count));
}

void Engine::GetListenerTranslationData(const float** x, const float** y, int* count)
{
    CheckResult(SNV_GetListenerTranslationData2(x, y, count));
}

void Engine::LoadListenerTranslationData(const float* x, const float* y, int count)
{
    UpdateMotionFlag(count);
    CheckResult(SNV_LoadListenerTranslationData(x, y, count));
}

// Writes nothing to x, y and count when the source is unknown or the channel is out of range, so
// callers need to set them beforehand.
void Engine::GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count)
{
    Source* found = FindSource(source);
    if (found != nullptr && channel >= 0 && channel < found->channels.count)
        CheckResult(SNV_GetSourceTranslationData2(&found->channels, channel, x, y, count));
}

void Engine::LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count)
{
    UpdateMotionFlag(count);
    Source* found = FindSource(source);
    if (found != nullptr && channel >= 0 && channel < found->channels.count)
        CheckResult(SNV_LoadSourceTranslationData(&found->channels, channel, x, y, count));
}

// ---- room ---------------------------------------------------------------------------

int Engine::SetRoomModel(bool on)
{
    // The engine's result goes back to the caller instead of through CheckResult.
    return SNV_SetRoomModel(on);
}

void Engine::SetRoomEnvironment(int preset)
{
    CheckResult(SNV_SetRoomEnvironment(preset));
    mRoomEnvironment = preset;
}

void Engine::SetRoomIntensity(int value)
{
    // The engine gets the value shifted by 2: 2 is sent as 0, 5 as 3 and 0 as -2. mRoomIntensity
    // holds the shifted number, not the caller's.
    mRoomIntensity = value - 2;
    CheckResult(SNV_SetRoomIntensity(mRoomIntensity));
}

}  // namespace Sonvia::Services
