#pragma once

#include <string>

namespace Sonvia::Helpers {

// Where the core's own diagnostics go (a refused settings document, a handler
// that failed on the GUI thread). Standard error until the log service installs
// its sink; tests install one to see what was reported.
class CoreLog {
public:
    // Levels as the engine numbers them.
    enum Level : int { Trace = 1, Debug = 2, Warning = 4, Error = 5 };
    using Sink = void (*)(int level, const std::wstring& text);

    // Null restores standard error; the sink before is returned. Callable
    // from any thread.
    static Sink SetSink(Sink sink);
    static void Write(int level, const std::wstring& text);

    static void LogTrace(const std::wstring& text) { Write(Trace, text); }
    static void LogDebug(const std::wstring& text) { Write(Debug, text); }
    // What the input left out or passed over: the rest went on.
    static void LogWarning(const std::wstring& text) { Write(Warning, text); }
    static void LogError(const std::wstring& text) { Write(Error, text); }
};

}  // namespace Sonvia::Helpers
