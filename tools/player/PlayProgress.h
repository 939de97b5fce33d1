#pragma once

// Follows a song through the engine's callbacks: shows the play time on one
// line updated in place, and wakes the waiting program at the end of the song
// or when the engine reports a run-time error. Callbacks may still be on
// their way after they are removed, so the object must outlive the engine
// connection.
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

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

    // Waits for the end of the song or a failure; `interrupted` is asked
    // every few milliseconds.
    Outcome Wait(const std::function<bool()>& interrupted);

private:
    static void OnPlayTime(int id, int index, void* self);
    static void OnLoadFile(int id, int index, void* self);
    static void OnRuntimeError(int id, int index, void* self);

    void Show();
    void Signal(bool failed);

    std::FILE* mDisplay;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
    bool mEnded = false;
    bool mFailed = false;
    long mShownTenths = -1;
    bool mLineOpen = false;
};
