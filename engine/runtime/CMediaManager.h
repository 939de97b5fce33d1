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

    // The direct forms; `wait` takes the state lock blocking (the media
    // controls thread, so a posted request is never lost to a busy lock).
    void DoPlay(bool wait);
    void DoPause(bool wait);
    void DoStop(bool wait);
    // Held when returned, unless another operation has it and !wait.
    std::unique_lock<std::mutex> TakeStateLock(bool wait);

    static void* NonBlockingThreadFunc(void* self);
    void SetThreadEvent(int event);
    void WritePlayState(float state);

    CAudioStream mAudioStream;
    std::mutex mStateMutex;           // serialises the direct forms (try-lock)
    std::atomic<int> mState{STOPPED};
    std::mutex mEventMutex;
    std::condition_variable mEventCondition;
    int mPendingEvent = NONE;
    bool mThreadStopped = false;
    std::unique_ptr<IThread> mThread;
    std::atomic<float> mVolume{1.0f};
};
