#pragma once

#include <string>

namespace Sonvia::UI {

// The program's answer to a fatal signal (SIGILL, SIGBUS, SIGFPE, SIGSEGV,
// SIGSYS): one fixed line on standard error and in the open log file, then
// the signal's default action, so the exit status shows the crash. Nothing
// else is safe inside a signal handler.
class CrashSignals {
public:
    static constexpr const char* Line = "Sonvia has encountered an error and will quit.";

    static void Install();
    // The file the line also goes to (appended); empty closes it.
    static void SetLogFile(const std::string& path);
};

}  // namespace Sonvia::UI
