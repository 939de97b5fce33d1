#pragma once

// Keeps the console messages that ALSA and JACK print for every device they
// probe out of the terminal while it exists; PortAudio reports the failures
// that matter through its own error codes. The handlers are process-wide, so
// only one object may exist at a time (CPortAudioSession sees to it).
class CQuietAudioLibraries {
public:
    CQuietAudioLibraries();
    ~CQuietAudioLibraries();
    CQuietAudioLibraries(const CQuietAudioLibraries&) = delete;
    CQuietAudioLibraries& operator=(const CQuietAudioLibraries&) = delete;

private:
    void* mAlsaHandler;
    void (*mJackError)(const char*);
    void (*mJackInfo)(const char*);
};
