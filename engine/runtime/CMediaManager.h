#pragma once

#include "CAudioStream.h"
#include "IThread.h"
#include "ITransportControls.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// The engine's transport: play, pause and stop of the whole render graph,
// directly or through the media controls thread, plus the master volume and
// the audio stream record.
class CMediaManager : public ITransportControls {
public:
    enum State { STOPPED = 0, PLAYING = 1, PAUSED = 2, NOT_CONNECTED = 3 };

    CMediaManager();
    ~CMediaManager() override;

    void Play(bool posted) override;
    void Pause(bool posted) override;
    void Stop(bool posted) override;
    void Mute() override {}
    void Loop(int, int) override {}
    void Seek(long milliseconds) override;
    int GetState() override { return mState; }
    bool IsPlaying() override { return GetState() == PLAYING; }
    bool IsPaused() override { return GetState() == PAUSED; }
    bool IsStopped() override { return GetState() == STOPPED; }
    void SetVolume(float decibels) override;
    float GetVolume() override { return mVolume; }
    virtual IAudioStream* GetAudioStream() { return &mAudioStream; }

    // Ends the media controls thread; later posted requests are dropped.
    void StopThread();

private:
    enum Event { NONE = 0, EXIT = 1, PLAY = 2, PAUSE = 3, STOP = 4 };

    // Any playback: the request comes straight from a caller.
    static constexpr unsigned kAnyPlayback = ~0u;

    // Each waits for an operation in progress to finish, so a caller that
    // has seen the state it waited for never loses its request. A posted
    // request names the playback it was made in and is dropped once that
    // playback has been stopped: a module's late stop must not end the next.
    void DoPlay(unsigned playback);
    void DoPause(unsigned playback);
    void DoStop(unsigned playback);
    // Held when returned; false when the request belongs to a playback
    // that has ended.
    bool TakeStateLock(std::unique_lock<std::mutex>& lock, unsigned playback);

    static void* NonBlockingThreadFunc(void* self);
    void SetThreadEvent(int event);
    void WritePlayState(float state);

    CAudioStream mAudioStream;
    std::mutex mStateMutex;  // serialises play, pause and stop
    std::atomic<int> mState{STOPPED};
    // Counts the stops; a posted request carries the count it was made at.
    std::atomic<unsigned> mPlayback{0};
    std::mutex mEventMutex;
    std::condition_variable mEventCondition;
    int mPendingEvent = NONE;
    unsigned mPendingPlayback = 0;
    bool mThreadStopped = false;
    std::unique_ptr<IThread> mThread;
    std::atomic<float> mVolume{1.0f};
};
