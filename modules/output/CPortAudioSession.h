#pragma once

#include <string>

// One owner's use of PortAudio, which the first session loads. PortAudio
// counts its own initialisations, but it is not thread-safe: every call that
// touches its global state (start, end, device queries, opening and closing
// streams) runs on the sound system's thread (CSoundSystemThread).
class CPortAudioSession {
public:
    CPortAudioSession();
    ~CPortAudioSession();
    CPortAudioSession(const CPortAudioSession&) = delete;
    CPortAudioSession& operator=(const CPortAudioSession&) = delete;

    // False when PortAudio could not be loaded or started, or did not answer
    // in time; only the Null device is left then.
    bool IsAvailable() const { return mAnswered && mLoaded && mError == 0; }
    std::wstring ErrorText() const;

private:
    bool mAnswered = false;
    bool mLoaded = false;
    int mError = 0;
};
