#pragma once

#include "ProgramHome.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace Sonvia::Testing {

// The real program started as a child process in a private home: the test
// waits for what it shows (a window, a log line), signals it and collects
// how it ended. Every wait has a deadline; none sleeps and hopes.
class ProgramProcess {
public:
    ProgramProcess(std::string program, std::vector<std::string> arguments, const ProgramHome& home);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Where the program starts (this process's folder when not set).
    void SetWorkingFolder(const std::string& folder) { mWorkingFolder = folder; }
    // Its output goes to "<prefix>stdout.txt" and "<prefix>stderr.txt" in the
    // home, so that two programs in one home keep theirs apart.
    void SetOutputPrefix(const std::string& prefix) { mOutputPrefix = prefix; }

    bool Start();
    pid_t Pid() const { return mPid; }

    // True once the program's log holds the text.
    bool WaitForLogLine(const std::string& text, int timeoutMilliseconds);
    // True once a mapped top-level window of that title at least that wide
    // exists; its place and size in `window`.
    struct Window {
        int x = 0, y = 0, width = 0, height = 0;
    };
    bool WaitForWindow(const std::string& title, int minimumWidth, int timeoutMilliseconds, Window& window);

    // Any signal but SIGSTOP: Stop stops it.
    void Signal(int signal);
    // True once the program has stopped, every thread of it, where it holds
    // no grab of its X server: a program stopped inside one (the toolkit
    // takes one while it looks for the window under the pointer) would keep
    // every other program of the display from even starting. One found
    // inside is let go on and stopped again. SIGCONT lets it go on.
    bool Stop(int timeoutMilliseconds);
    // True when the program ended within the time; then ExitedNormally,
    // ExitCode and TermSignal say how.
    bool WaitForExit(int timeoutMilliseconds);
    bool ExitedNormally() const { return mExited; }
    int ExitCode() const { return mExitCode; }
    int TermSignal() const { return mSignal; }

    std::string StandardOutput() const;
    std::string StandardError() const;

private:
    // True once the program has stopped (SIGSTOP), every thread of it: a
    // signal only asks, and a thread busy meanwhile goes on for a moment.
    bool WaitForStop(int timeoutMilliseconds);
    // Takes what waitpid said of its end.
    void Ended(int status);

    std::string mProgram;
    std::vector<std::string> mArguments;
    const ProgramHome& mHome;
    std::string mWorkingFolder;
    std::string mOutputPrefix;
    pid_t mPid = -1;
    bool mExited = false;
    int mExitCode = -1;
    int mSignal = 0;
};

}  // namespace Sonvia::Testing
