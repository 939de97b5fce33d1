#pragma once

#include "api/IService.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class ILogger;

namespace Sonvia::Services {

// The program's log: its lines go to the audio engine's logger "app", which
// writes "app.log" in the engine's log folder. There is one instance
// (GetInstance), usable from any thread and from before the core exists;
// lines logged before Initialize has opened the engine logger are kept and
// written, in order, once it has. The core ends the instance at the end of
// its close sequence (EndInstance), whoever made it; a later GetInstance
// makes a fresh, unconnected one.
//
// Every line is written without the passwords of the addresses in it
// (WithoutCredentials), and the engine's sink writes each message as one
// line, its control characters escaped; so does the standard error output
// used while no log file is open.
//
// The threshold is the "LogLevel" setting of "appSettings": "trace" 1,
// "debug" 2, "info" 3, "warning" 4, "error" 5, "fatal" 6 (any letter case);
// anything else, or nothing, is 7 and writes nothing. The core's own
// diagnostics (Helpers::CoreLog) come here too while an instance exists.
class LogManager : public API::IService {
public:
    static LogManager* GetInstance();
    // Closes and deletes the instance, if there is one, with the lines it kept.
    static void EndInstance();

    // Reads "LogLevel" afresh (the core's configuration), maps it as above and
    // makes it the threshold that the logging operations use on every thread.
    static int GetLogLevel();
    // Writes the level's word ("off" for anything outside 1..6) into the
    // setting and makes it the threshold.
    static void SetLogLevel(int level);
    // The word for a level, and the level for a word.
    static std::wstring LevelWord(int level);
    static int LevelFromWord(const std::wstring& word);

    ~LogManager() override;

    // Opens the engine logger "app" (SNV_GetEngineInstance) at the current
    // level and writes the lines kept so far. Without an engine it stays
    // unconnected and keeps the lines.
    void Initialize() override;
    // Leaves the engine logger (the engine is disconnected after this
    // service); later lines are kept in memory again.
    void Close() override;
    const char* GetName() override { return "Log Manager"; }

    // Written when the threshold is 1 (engine level trace).
    void LogTrace(const std::wstring& text);
    // Written when the threshold is 1 or 2, at the engine's info level.
    void LogDebug(const std::wstring& text);
    // Written when the threshold is 1 to 4, at the engine's warning level.
    void LogWarning(const std::wstring& text);
    // Written when the threshold is 1 to 5, at the engine's error level.
    void LogError(const std::wstring& text);

    bool IsConnected();

    SONVIA_RESERVED_SLOTS

private:
    struct Pending {
        std::wstring text;
        int level;
    };

    LogManager();
    void Write(int level, const std::wstring& text);
    // With mLock held.
    void WriteLocked(int level, const std::wstring& text);
    void QueueMessage(int level, const std::wstring& text);
    // With mLock held.
    void FlushQueue();
    static void CoreLogSink(int level, const std::wstring& text);

    std::mutex mLock;
    ILogger* mLogger = nullptr;
    std::vector<Pending> mPending;
    size_t mDropped = 0;
    static std::atomic<int> sThreshold;
};

}  // namespace Sonvia::Services
