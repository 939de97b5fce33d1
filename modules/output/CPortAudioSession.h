#pragma once

#include <mutex>
#include <string>

// One owner's use of PortAudio, which the first session loads. PortAudio
// counts its own initialisations, but it is not thread-safe: every call that
// touches its global state (start, end, device queries, opening and closing
// streams) is made under Lock().
class CPortAudioSession {
public:
    CPortAudioSession();
    ~CPortAudioSession();
    CPortAudioSession(const CPortAudioSession&) = delete;
    CPortAudioSession& operator=(const CPortAudioSession&) = delete;

    // False when PortAudio could not be loaded or started; only the Null
    // device is left then.
    bool IsAvailable() const { return mLoaded && mError == 0; }
    std::wstring ErrorText() const;

    static std::unique_lock<std::mutex> Lock();

private:
    bool mLoaded = false;
    int mError = 0;
};
