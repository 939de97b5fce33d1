#pragma once

#include <string>

namespace Sonvia::UI {

// The program's answer to a fatal signal (SIGILL, SIGBUS, SIGFPE, SIGSEGV,
// SIGSYS): one fixed line on standard error and in the open log file, then
// the signal's default action, so the exit status shows the crash. Nothing
// else is safe inside a signal handler. The handler runs on an alternate
// stack of the calling thread (the GUI thread), so a stack overflow there is
// told as well.
class CrashSignals {
public:
    static constexpr const char* Line = "Sonvia has encountered an error and will quit.";

    static void Install();
    // A library may put its own handler in front of ours (the web engine's
    // script engine does, once, at a moment of its choosing, and passes on
    // what it does not handle): it is moved onto the alternate stack too, or
    // a stack overflow would still end the program in silence. True once such
    // a handler is in place.
    static bool KeepOnAlternateStack();
    // The file the line also goes to (appended); empty closes it.
    static void SetLogFile(const std::string& path);
};

}  // namespace Sonvia::UI
