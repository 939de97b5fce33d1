#include "XvfbServer.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sonvia::Testing {

XvfbServer::~XvfbServer()
{
    Stop();
}

bool XvfbServer::Start(const std::string& screen, std::string& error)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = "fork failed";
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        // The write end without close-on-exec, for Xvfb to report its display on.
        const int reportFd = ::dup(pipeFds[1]);
        const int quiet = ::open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            ::dup2(quiet, STDIN_FILENO);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ::setpgid(0, 0);
        const std::string fdText = std::to_string(reportFd);
        // -noreset: by default the server resets when its last client leaves,
        // and a program that connects meanwhile is refused.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    mPid = pid;

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waitFor{pipeFds[0], POLLIN, 0};
        if (::poll(&waitFor, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c = 0;
        const ssize_t got = ::read(pipeFds[0], &c, 1);
        if (got <= 0)
            break;
        if (c == '\n')
            done = true;
        else
            number += c;
    }
    ::close(pipeFds[0]);
    if (!done || number.empty()) {
        error = "Xvfb did not report a display";
        Stop();
        return false;
    }
    mDisplay = ":" + number;
    return true;
}

void XvfbServer::Stop()
{
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
    mPid = -1;
    mDisplay.clear();
}

}  // namespace Sonvia::Testing
