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

constexpr int KeeperAliveFd = 3;
constexpr int KeeperReportFd = 4;

volatile sig_atomic_t gKeeperStopped = 0;

void OnKeeperStop(int)
{
    gKeeperStopped = 1;
}

// The forked child: the keeper of one server. It starts Xvfb, then waits
// until it is stopped (SIGTERM) or the test process has gone (the end of
// `alive`), ends the server and waits for it: a server never outlives its
// test process, started from whichever of its threads. Only what is safe
// between fork and exec here.
[[noreturn]] void Keep(const char* screen, int report, int alive, int log)
{
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        ::dup2(quiet, STDIN_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(log >= 0 ? log : quiet, STDERR_FILENO);
    }
    // Nothing else of the test process: without close-on-exec, a pipe another
    // thread made meanwhile would stay open here.
    // Copies above the fixed numbers first: either end may hold one of them
    // now (dup2 onto itself would keep close-on-exec).
    const int aliveCopy = ::fcntl(alive, F_DUPFD, KeeperReportFd + 1);
    const int reportCopy = ::fcntl(report, F_DUPFD, KeeperReportFd + 1);
    if (aliveCopy < 0 || reportCopy < 0)
        ::_exit(127);
    ::dup2(aliveCopy, KeeperAliveFd);
    ::dup2(reportCopy, KeeperReportFd);
    ::close_range(KeeperReportFd + 1, ~0U, 0);
    ::setpgid(0, 0);
    const pid_t server = ::fork();
    if (server < 0)
        ::_exit(127);
    if (server == 0) {
        ::close(KeeperAliveFd);
        // -noreset: by default the server resets when its last client leaves,
        // and a program that connects meanwhile is refused.
        ::execlp("Xvfb", "Xvfb", "-displayfd", "4", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Only the server reports; the end of the report pipe says it ended.
    ::close(KeeperReportFd);
    struct sigaction stop {};
    stop.sa_handler = &OnKeeperStop;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTERM, &stop, nullptr);
    char byte = 0;
    while (gKeeperStopped == 0) {
        const ssize_t got = ::read(KeeperAliveFd, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    ::kill(server, SIGTERM);
    int status = 0;
    while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The keeper and its server (setpgid in the keeper); the keeper returns
// once the server has ended.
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
    // Open here for as long as this process holds the server: its end tells
    // the keeper that the test process has gone, however it ended.
    int aliveFds[2];
    if (::pipe2(aliveFds, O_CLOEXEC) != 0) {
        error = std::string("pipe failed: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (log >= 0)
            ::close(log);
        return Outcome::CannotStart;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork failed: ") + std::strerror(errno);
        for (int fd : {pipeFds[0], pipeFds[1], aliveFds[0], aliveFds[1]})
            ::close(fd);
        if (log >= 0)
            ::close(log);
        return Outcome::CannotStart;
    }
    if (pid == 0)
        Keep(screen.c_str(), pipeFds[1], aliveFds[0], log);
    ::close(aliveFds[0]);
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
        mAlive = aliveFds[1];
        mDisplay = ":" + number;
        return outcome;
    }
    const int status = EndServer(pid);
    ::close(aliveFds[1]);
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
    ::close(mAlive);
    mAlive = -1;
    mPid = -1;
    mDisplay.clear();
}

}  // namespace Sonvia::Testing
