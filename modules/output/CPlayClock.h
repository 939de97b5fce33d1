#pragma once

class IAudioStream;

// The play position, kept by the module that plays the blocks. The time is
// counted from frames since the last point the stream's position was moved
// by someone else (a seek, a new song), so 2048-frame blocks at 44100 Hz
// never drift. It stops at a known total length, which ends the song once;
// a total of -1 (a live stream) never ends it, and a total of 0 (nothing
// loaded) keeps the position at 0.
class CPlayClock {
public:
    struct Tick {
        int playTime;    // milliseconds, as the stream now holds it
        bool songEnded;  // the position reached the total just now
    };

    explicit CPlayClock(IAudioStream* stream = nullptr) : mStream(stream) {}
    void SetStream(IAudioStream* stream) { mStream = stream; }

    // Continues from the stream's current position.
    void Start(int sampleRate);
    // Moves the stream's position on by `frames` just played.
    Tick Advance(int frames);

private:
    void Rebase(int milliseconds);

    IAudioStream* mStream;
    int mSampleRate = 44100;
    long long mBase = 0;    // milliseconds at the last rebase
    long long mFrames = 0;  // frames played since then
    int mPublished = 0;
    bool mEndSignalled = false;
};
