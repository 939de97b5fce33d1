#pragma once

#include "BenchFolders.h"
#include "SonviaAPI.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

// The engine connected through the flat API with its compiled-in graph, as a
// benchmark drives it: output to a file as fast as the graph goes or to the
// Null device at the real-time pace, one primary file, motion playback, and
// what the engine's callbacks tell about each play (every published block,
// the end of the song, the room module's answers). Throws std::runtime_error
// when the engine cannot be connected or a step is refused.
class EngineSession {
public:
    explicit EngineSession(const BenchFolders& folders);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    void UseNullDevice();
    void RenderToFile(bool on);
    void SetBlockFrames(int frames);
    SNV_AudioFileChannels Load(const std::string& path);
    // Motion playback on (with a circling path loaded for the listener's
    // head and every source of the record) or off.
    void SetMotion(bool on, SNV_AudioFileChannels& channels);
    // Returns once every change queued before it has reached the modules.
    void Fence();

    struct Published {
        double wall;
        int playTime;
    };
    struct Play {
        double startWall = 0.0;
        double startCpu = 0.0;
        double startSystem = 0.0;
        std::vector<pid_t> renderThreads;  // ascending: render groups 1, 2, 3
    };
    // Starts playing; the render threads are those that appeared meanwhile.
    Play Start();
    // Stops and returns the seconds until every render thread was joined.
    double Stop();

    struct End {
        double wall = 0.0;
        double processCpu = 0.0;
        double processSystem = 0.0;
        std::vector<double> threadCpu;  // per render thread, as ordered in Play
    };
    // Waits for the song's end (false after the timeout).
    bool WaitForEnd(double timeoutSeconds, End& end);
    // Published blocks since the last take (recording must be on).
    void RecordBlocks(bool on);
    std::vector<Published> TakeBlocks();
    // Waits for the next published block after `after` (false after the timeout).
    bool WaitForBlock(std::size_t count, double timeoutSeconds);
    std::size_t BlockCount();

    // Queues a size request to the room module and returns when its answer
    // comes back (seconds from the queueing, -1 after the timeout).
    double RoomRoundTrip(double timeoutSeconds);

    int CurrentPlayTime();
    int TotalPlayTime();
    // Errors a module reported while rendering (the engine stopped for each).
    int RuntimeErrors();

private:
    static void OnLoadFile(int id, int index, void* user);
    static void OnRuntimeError(int id, int index, void* user);
    static void OnPlayTime(int id, int index, void* user);
    static void OnMotionSerialize(int id, int index, void* user);

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEndArmed = false;
    bool mEnded = false;
    End mEnd;
    std::vector<pid_t> mBefore;
    std::vector<pid_t> mRenderThreads;
    bool mRecording = false;
    std::vector<Published> mBlocks;
    std::size_t mBlockCount = 0;
    unsigned long mAnswers = 0;
    int mRuntimeErrors = 0;
    double mLastAnswerWall = 0.0;
    bool mConnected = false;
};

// The last error text of the engine, on one line.
std::string EngineError();
