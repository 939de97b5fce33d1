#include "XvfbServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sonvia::Testing {
namespace {

// What a server wrote last to its standard error (an unlinked file), for the reason of a failure.
std::string LastWords(int file)
{
    struct stat info;
    if (file < 0 || ::fstat(file, &info) != 0)
        return std::string();
    const off_t size = info.st_size;
    const off_t from = std::max<off_t>(0, size - 600);
    std::string text(static_cast<size_t>(size - from), '\0');
    const ssize_t got = ::pread(file, text.data(), text.size(), from);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string() : ":\n" + text;
}

std::string HowItEnded(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// The server and everything it started (setpgid in the child).
int EndServer(pid_t pid)
{
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

XvfbServer::~XvfbServer()
{
    Stop();
}

bool XvfbServer::Start(const std::string& screen, std::string& error)
{
    Stop();
    error.clear();
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        std::string reason;
        const Outcome outcome = StartOnce(screen, reason);
        if (outcome == Outcome::Reported) {
            error.clear();
            return true;
        }
        error += (error.empty() ? "" : "\n") + std::string("attempt ") + std::to_string(attempt) + ": " + reason;
        // A server that stays silent, or one that cannot be started at all,
        // would fare no better a second time.
        if (outcome != Outcome::Ended)
            break;
    }
    return false;
}

XvfbServer::Outcome XvfbServer::StartOnce(const std::string& screen, std::string& error)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe failed: ") + std::strerror(errno);
        return Outcome::CannotStart;
    }
    // Its standard error, kept for the reason of a failure.
    std::string logPath = (std::filesystem::temp_directory_path() / "sonvia-xvfb-XXXXXX").string();
    const int log = ::mkostemp(logPath.data(), O_CLOEXEC);
    if (log >= 0)
        ::unlink(logPath.c_str());
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork failed: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (log >= 0)
            ::close(log);
        return Outcome::CannotStart;
    }
    if (pid == 0) {
        // Only what is safe between fork and exec from here on.
        // The write end without close-on-exec, for Xvfb to report its display on.
        int reportFd = ::dup(pipeFds[1]);
        const int quiet = ::open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            ::dup2(quiet, STDIN_FILENO);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(log >= 0 ? log : quiet, STDERR_FILENO);
        }
        ::setpgid(0, 0);
        char fdText[16];
        char* digit = fdText + sizeof fdText;
        *--digit = '\0';
        do {
            *--digit = static_cast<char>('0' + reportFd % 10);
            reportFd /= 10;
        } while (reportFd > 0);
        // -noreset: by default the server resets when its last client leaves,
        // and a program that connects meanwhile is refused.
        ::execlp("Xvfb", "Xvfb", "-displayfd", digit, "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    // The number and a newline come once the server accepts connections; the
    // end of the pipe without them means it ended (nothing else holds the
    // write end).
    std::string report;
    Outcome outcome = Outcome::Silent;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ReportSeconds);
    while (outcome == Outcome::Silent) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd waitFor{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&waitFor, 1, static_cast<int>(left));
        if (ready <= 0)
            continue;
        char buffer[32];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            outcome = Outcome::Ended;
            break;
        }
        report.append(buffer, static_cast<size_t>(got));
        if (report.find('\n') != std::string::npos)
            outcome = Outcome::Reported;
    }
    ::close(pipeFds[0]);

    const std::string number = report.substr(0, report.find('\n'));
    const bool isNumber = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (outcome == Outcome::Reported && isNumber) {
        if (log >= 0)
            ::close(log);
        mPid = pid;
        mDisplay = ":" + number;
        return outcome;
    }
    const int status = EndServer(pid);
    if (outcome == Outcome::Reported) {
        error = "Xvfb reported \"" + number + "\", not a display number";
        outcome = Outcome::CannotStart;
    } else if (outcome == Outcome::Ended) {
        error = "Xvfb ended (" + HowItEnded(status) + ") before it reported a display";
    } else {
        error = "Xvfb did not report a display within " + std::to_string(ReportSeconds) + " seconds";
    }
    error += LastWords(log);
    if (log >= 0)
        ::close(log);
    return outcome;
}

void XvfbServer::Stop()
{
    if (mPid <= 0)
        return;
    EndServer(mPid);
    mPid = -1;
    mDisplay.clear();
}

}  // namespace Sonvia::Testing
