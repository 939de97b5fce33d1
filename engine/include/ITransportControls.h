#pragma once

// The engine's transport. The bool argument of Play, Pause and Stop picks the
// posted form (true: the media controls thread carries it out later) or the
// direct form (false: on the caller's thread). An operation that finds
// another one in progress waits for it; a posted request made during a
// playback that has been stopped since is dropped. Render threads and the
// threads they wait for use the posted form only.
class ITransportControls {
public:
    virtual ~ITransportControls() = default;
    virtual void Play(bool posted) = 0;
    virtual void Pause(bool posted) = 0;  // a toggle
    virtual void Stop(bool posted) = 0;
    virtual void Mute() = 0;
    virtual void Loop(int, int) = 0;
    virtual void Seek(long milliseconds) = 0;
    // 0 stopped, 1 playing, 2 paused, 3 play refused for missing connections.
    virtual int GetState() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsStopped() = 0;
    virtual void SetVolume(float decibels) = 0;  // never above 0.0
    virtual float GetVolume() = 0;
};

// Stream facts shared by the modules while they run. Play times are in
// milliseconds; a total of -1 means the length is not known (a live stream).
// The end frame is where the song's data ends, counted in frames of the
// stream's sample rate from play time 0; -1 while that is not known (it has
// not been decoded that far, it loops, or it is live). The module that
// decodes sets it; the module that plays ends the song there, whatever the
// total play time says.
class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    virtual int GetAudioBufferSize() = 0;
    virtual void SetAudioBufferSize(int size) = 0;
    virtual int GetSampleRate() = 0;
    virtual void SetSampleRate(int rate) = 0;
    virtual int GetTotalPlayTime() = 0;
    virtual void SetCurrentPlayTime(int milliseconds) = 0;
    virtual int GetCurrentPlayTime() = 0;
    virtual void SetTotalPlayTime(int milliseconds) = 0;
    virtual int IncrementPlayTime(int milliseconds) = 0;
    virtual int GetActiveListeners() = 0;
    virtual void SetActiveListeners(int count) = 0;
    virtual int GetMaxListeners() = 0;
    virtual void SetMaxListeners(int count) = 0;
    virtual void SetContinuousPlay(bool continuous) = 0;
    virtual bool IsPlayContinuous() = 0;
    virtual void SetEndFrame(long long frame) = 0;
    virtual long long GetEndFrame() = 0;
    // Counts every change of the current play time, so the module that
    // advances it tells another's move (a seek, a new song) from its own,
    // even to the same time.
    virtual unsigned GetPlayTimeMoves() = 0;
};
