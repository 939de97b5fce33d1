// Transport, play times, continuous play, master volume and mute.
#include "EngineAccess.h"

#include "ParameterIds.h"

using namespace sonvia::api;

extern "C" {

// Controls playback and reads or sets the play times, continuous play, master volume and mute.
// Functions with an out pointer refuse null first; after that, a missing engine gives 0 and the
// remaining work runs inside Guarded. Play, pause, stop and volume go directly to Transport(),
// play times and continuous play to Stream(), while seek and mute are queued as parameter changes
// and so may take effect after the call has returned.
int SNV_Play()
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [] {
        Transport().Play(false);
        return 0;
    });
}

int SNV_Pause()
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [] {
        Transport().Pause(false);
        return 0;
    });
}

int SNV_Stop()
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [] {
        Transport().Stop(false);
        return 0;
    });
}

// The answer is the state itself, 1 or 0. Without an engine it is 0 as well, so a caller cannot
// tell that from an engine that is not playing.
int SNV_IsPlaying()
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [] { return Transport().IsPlaying() ? 1 : 0; });
}

int SNV_IsPaused()
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [] { return Transport().IsPaused() ? 1 : 0; });
}

// `position` is a distance in milliseconds from the current play time, not a place in the file:
// 3000 sent at 200 ms leads to about 3200 ms.
int SNV_Seek(int position)
{
    if (!Connected())
        return 0;
    // Forced: the offset is relative, so a second equal seek must move again.
    return Guarded(__func__, [&] { return Queue(ids::kAudioSeekControl, static_cast<float>(position), 0, true); });
}

int SNV_GetTotalPlayTime(int* milliseconds)
{
    if (milliseconds == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        *milliseconds = Stream().GetTotalPlayTime();
        return 0;
    });
}

int SNV_GetCurrentPlayTime(int* milliseconds)
{
    if (milliseconds == nullptr)
        return kRefused;
    // Unlike SNV_GetTotalPlayTime, which leaves the caller's number alone without an engine, the
    // clock is set to 0 here.
    if (!Connected()) {
        *milliseconds = 0;
        return 0;
    }
    return Guarded(__func__, [&] {
        *milliseconds = Stream().GetCurrentPlayTime();
        return 0;
    });
}

int SNV_SetContinuousPlay(bool on)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        Stream().SetContinuousPlay(on);
        return 0;
    });
}

int SNV_GetContinuousPlay(bool* on)
{
    if (on == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        *on = Stream().IsPlayContinuous();
        return 0;
    });
}

int SNV_SetMasterVolume(float volume)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        Transport().SetVolume(volume);
        return 0;
    });
}

int SNV_GetMasterVolume(float* volume)
{
    if (volume == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        *volume = Transport().GetVolume();
        return 0;
    });
}

int SNV_Mute(bool mute)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return Queue(ids::kAudioMuteControl, Flag(mute), 0); });
}

// Shares SNV_Mute's parameter and its checks, so the two names cannot drift apart. Guarded is
// given the name SNV_Mute on this path too.
int SNV_SetMasterMute(bool mute)
{
    return SNV_Mute(mute);
}

int SNV_GetMasterMute(bool* mute)
{
    if (mute == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        ReadFlag(ids::kAudioMuteControl, 0, *mute);
        return 0;
    });
}

}  // extern "C"
