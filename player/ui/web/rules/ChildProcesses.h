#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Sonvia::Web {

// This process's children that run a given program (by the file name of
// what they run), read from /proc. One that has ended no longer runs it,
// whether or not it has been reaped.
class ChildProcesses {
public:
    static std::vector<pid_t> Running(const std::string& program);
    // Waits until none runs it, or the time is up; those still running.
    static std::vector<pid_t> WaitUntilNoneRuns(const std::string& program, std::chrono::milliseconds longest);
};

}  // namespace Sonvia::Web
