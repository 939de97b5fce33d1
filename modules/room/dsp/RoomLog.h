#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace sonvia::room {

// Engine log levels; kLogOff as a threshold lets nothing through.
constexpr int kLogTrace = 1;
constexpr int kLogDebug = 2;
constexpr int kLogInfo = 3;
constexpr int kLogWarning = 4;
constexpr int kLogError = 5;
constexpr int kLogFatal = 6;
constexpr int kLogOff = 7;

// One printf-style argument: %d takes the integer, %f the real value.
class LogArgument {
public:
    LogArgument(int value) : isReal(false), integer(value), real(value) {}
    LogArgument(unsigned value) : isReal(false), integer(value), real(value) {}
    LogArgument(double value) : isReal(true), integer(0), real(value) {}

    bool isReal;
    long long integer;
    double real;
};

// Where the room's DSP classes send their log and error lines. The module
// adapter wires the hook to the engine (level 5 and up as errors). Nothing is
// formatted unless the level reaches the threshold, so per-block trace lines
// cost only a comparison while tracing is off.
class RoomLog {
public:
    using Hook = std::function<void(int moduleId, int level, const std::wstring& text)>;

    RoomLog() = default;
    explicit RoomLog(Hook hook, int threshold = kLogInfo) : hook(std::move(hook)), threshold(threshold) {}

    void SetThreshold(int level) { threshold = level; }
    int GetThreshold() const { return threshold; }

    bool Passes(int level) const { return hook && level >= threshold; }

    // Formats with %d, %f (six decimals, always a '.') and %%; the numbers do
    // not depend on the process locale.
    static std::wstring Format(const char* format, std::initializer_list<LogArgument> args);

    void Write(int moduleId, int level, const char* format, std::initializer_list<LogArgument> args = {}) const
    {
        if (Passes(level))
            hook(moduleId, level, Format(format, args));
    }

private:
    Hook hook;
    int threshold = kLogInfo;
};

}  // namespace sonvia::room
