/*
 * Finds the direct children of this process that run a given program by scanning /proc. Running
 * takes one snapshot, and WaitUntilNoneRuns repeats it until it is empty or the time is up.
 * Nothing is signalled or reaped here. Processes can start or end during a scan, so the ids
 * describe a moment only.
 */
#include "ChildProcesses.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <thread>
#include <unistd.h>

namespace Sonvia::Web {
namespace {

// Empty when the process has gone since it was listed; Running then finds no parenthesis and skips
// it. The fields needed stand near the front, so the first 512 bytes do.
std::string ReadStat(const std::string& folder)
{
    std::string text;
    if (std::FILE* file = std::fopen((folder + "/stat").c_str(), "r")) {
        char buffer[512];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    return text;
}

}  // namespace

std::vector<pid_t> ChildProcesses::Running(const std::string& program)
{
    std::vector<pid_t> found;
    const long self = static_cast<long>(::getpid());
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const std::string stat = ReadStat(folder);
        // Searching from the end finds the parenthesis that closes the command: "42 (a) b) S 7"
        // leaves " S 7", state S and parent 7.
        const size_t close = stat.rfind(')');
        char state = 0;
        long parent = 0;
        if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2 ||
            parent != self || state == 'Z')
            continue;
        // A process on its way out has let go of its program already.
        char path[4096];
        const ssize_t length = ::readlink((folder + "/exe").c_str(), path, sizeof path - 1);
        if (length <= 0)
            continue;
        // readlink writes no final zero, which is why one byte of the buffer was kept free.
        path[length] = '\0';
        const char* name = std::strrchr(path, '/');
        if (program == (name != nullptr ? name + 1 : path))
            found.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    }
    ::closedir(proc);
    return found;
}

std::vector<pid_t> ChildProcesses::WaitUntilNoneRuns(const std::string& program, std::chrono::milliseconds longest)
{
    const auto deadline = std::chrono::steady_clock::now() + longest;
    std::vector<pid_t> left = Running(program);
    // Scans once even with no time to wait. The last pause and scan can run a little past the
    // deadline.
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = Running(program);
    }
    return left;
}

}  // namespace Sonvia::Web
