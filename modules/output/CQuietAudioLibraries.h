#pragma once

// Keeps the console messages that ALSA and JACK print for every device they
// probe out of the terminal while it exists; PortAudio reports the failures
// that matter through its own error codes. The handlers are process-wide, so
// only one object may exist at a time (CPortAudioSession sees to it), and
// only once PortAudio is loaded.
class CQuietAudioLibraries {
public:
    CQuietAudioLibraries();
    ~CQuietAudioLibraries();
    CQuietAudioLibraries(const CQuietAudioLibraries&) = delete;
    CQuietAudioLibraries& operator=(const CQuietAudioLibraries&) = delete;

private:
    void* mAlsaHandler = nullptr;
    void (*mJackError)(const char*) = nullptr;
    void (*mJackInfo)(const char*) = nullptr;
};
