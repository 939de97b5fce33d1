#include "KeptCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Sonvia::Testing {
namespace {

// Every process below this one, by the parents /proc tells.
std::vector<pid_t> Descendants()
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const bool process = entry->d_name[0] >= '0' && entry->d_name[0] <= '9';
            std::FILE* stat = process ? std::fopen(("/proc/" + std::string(entry->d_name) + "/stat").c_str(), "r") : nullptr;
            if (stat == nullptr)
                continue;
            char text[1024] = {};
            const size_t got = std::fread(text, 1, sizeof text - 1, stat);
            std::fclose(stat);
            // The name may hold anything, a ')' too: the fields start after the last one.
            const char* end = std::strrchr(text, ')');
            char state = 0;
            long parent = 0;
            if (got > 0 && end != nullptr && std::sscanf(end + 1, " %c %ld", &state, &parent) == 2)
                children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(std::atol(entry->d_name)));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> todo{::getpid()};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        for (auto [child, end] = children.equal_range(pid); child != end; ++child) {
            found.push_back(child->second);
            todo.push_back(child->second);
        }
    }
    return found;
}

// Kills everything below this process until nothing is left: what a killed
// process started comes here, its subreaper.
void KillEverything()
{
    for (std::vector<pid_t> left = Descendants(); !left.empty(); left = Descendants()) {
        for (pid_t pid : left)
            ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

[[noreturn]] void Keep(pid_t launcher, char** command, const sigset_t& commandMask)
{
    // The launcher's end, taken while it is this process's parent (so the id is still its).
    const int launcherEnd = static_cast<int>(::syscall(SYS_pidfd_open, launcher, 0));
    if (launcherEnd < 0 || ::getppid() != launcher || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        ::_exit(127);
    // Still blocked, as the launcher left them: they come through here.
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&handled, signal);
    const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC);
    if (signals < 0)
        ::_exit(127);
    const pid_t keeper = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::sigprocmask(SIG_SETMASK, &commandMask, nullptr);
        // Killed with the keeper, should anything kill the keeper.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper)
            ::_exit(127);
        ::execvp(command[0], command);
        std::fprintf(stderr, "sonvia_with_xvfb: cannot run %s: %s\n", command[0], std::strerror(errno));
        ::_exit(127);
    }
    if (child < 0) {
        std::fprintf(stderr, "sonvia_with_xvfb: fork failed: %s\n", std::strerror(errno));
        ::_exit(127);
    }
    for (;;) {
        pollfd ends[] = {{signals, POLLIN, 0}, {launcherEnd, POLLIN, 0}};
        if (::poll(ends, 2, -1) < 0)
            continue;
        if (ends[1].revents != 0) {
            KillEverything();
            ::_exit(128 + SIGKILL);
        }
        signalfd_siginfo info;
        if (::read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        if (info.ssi_signo != SIGCHLD) {
            ::kill(child, static_cast<int>(info.ssi_signo));
            continue;
        }
        // Orphans of the command's processes end here too.
        int status = 0;
        for (pid_t ended; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;) {
            if (ended == child)
                ::_exit(ExitStatusOf(status));
        }
    }
}

}  // namespace

pid_t StartKeptCommand(char** command, const sigset_t& commandMask)
{
    const pid_t launcher = ::getpid();
    const pid_t keeper = ::fork();
    if (keeper == 0)
        Keep(launcher, command, commandMask);
    return keeper;
}

int ExitStatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace Sonvia::Testing
