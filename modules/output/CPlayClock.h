#pragma once

class IAudioStream;

// The play position, kept by the module that plays the blocks. The time is
// counted from frames since the last point the stream's position was moved
// by someone else (a seek, a new song), so 2048-frame blocks at 44100 Hz
// never drift; it stops at the total play time. The song ends at the stream's
// end frame, where its data ends, whatever the total says: a block may end it
// part-way, and the frames after the end are not the song's. While no end
// frame is known (a live stream, a looping song, data still to come) the song
// goes on.
class CPlayClock {
public:
    struct Tick {
        int playTime;      // milliseconds, as the stream now holds it
        bool songEnded;    // the position reached the song's end just now
        int framesOfSong;  // how many frames of the block were before the end
    };

    explicit CPlayClock(IAudioStream* stream = nullptr) : mStream(stream) {}
    void SetStream(IAudioStream* stream) { mStream = stream; }

    // Continues from the stream's current position.
    void Start(int sampleRate);
    // Moves the stream's position on by `frames` just played.
    Tick Advance(int frames);
    // The time to publish once the block counted by Advance has been played:
    // its own, unless someone else moved the position while it played (a
    // seek during the device's wait), whose position the next block starts at.
    int PlayedTime(const Tick& tick) const;

private:
    void Rebase(int milliseconds);

    IAudioStream* mStream;
    int mSampleRate = 44100;
    long long mBase = 0;      // milliseconds at the last rebase
    long long mFrames = 0;    // frames played since then
    long long mPosition = 0;  // frame of the song at which the next block starts
    int mPublished = 0;
    unsigned mOwnMoves = 0;  // the stream's move count after this clock's last move
    bool mEndSignalled = false;
};
