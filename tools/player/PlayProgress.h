#pragma once

// Follows a song through the engine's callbacks: shows the play time and the
// stream's connection and buffering status on one line updated in place,
// and wakes the waiting program when a stream has connected or failed, at
// the end of the song, or when the engine reports a run-time error.
// Callbacks may still be on their way after they are removed, so the object
// must outlive the engine connection.
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class PlayProgress {
public:
    enum class Outcome { Ended, Failed, Interrupted };

    explicit PlayProgress(std::FILE* display) : mDisplay(display) {}
    PlayProgress(const PlayProgress&) = delete;
    PlayProgress& operator=(const PlayProgress&) = delete;

    // Registers the callbacks with the connected engine.
    void Open();
    // Removes them; a late callback does nothing after this returns.
    void Close();

    // Waits until the streams loaded into these sources have connected
    // (Ended) or one of them failed; `interrupted` is asked every few
    // milliseconds.
    Outcome WaitForStreams(const std::vector<int>& sources, const std::function<bool()>& interrupted);
    // Waits for the end of the song or a failure.
    Outcome Wait(const std::function<bool()>& interrupted);

private:
    static void OnPlayTime(int id, int index, void* self);
    static void OnLoadFile(int id, int index, void* self);
    static void OnRuntimeError(int id, int index, void* self);
    static void OnLoadResult(int id, int index, void* self);
    static void OnStatus(int id, int index, void* self);

    // The line as it stands; the caller holds the mutex.
    void ShowLine();
    void Signal(bool failed);

    std::FILE* mDisplay;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
    bool mEnded = false;
    bool mFailed = false;
    std::map<int, bool> mStreamsConnected;  // by source: connected, or failed
    std::string mStatus;
    std::string mTime;  // empty until the play time moves
    long mShownTenths = -1;
    size_t mLineLength = 0;
    bool mLineOpen = false;
};
