/*
 * Runs a program as a direct child and follows it by polling its log, its windows and its wait
 * status. Start forks and sets mPid; a positive mPid means a child not yet reaped, and Signal, the
 * waits and the destructor all rely on that. Whichever wait sees the child end passes the status
 * to Ended, which stores the result and clears mPid. Output goes to files in the home, which can
 * be read while the program runs or after it.
 */
#include "ProgramProcess.h"

#include "DisplayAnswers.h"
#include "X11Screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Sonvia::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// Polls a condition until it holds or the deadline passes (a process or a
// file changes under us without telling).
template <class Condition>
bool Until(int timeoutMilliseconds, Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (true) {
        // Tested before the deadline, so a condition that already holds succeeds even with a
        // timeout of zero.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// The home is kept by reference and read again by later calls, so it must outlive this object.
ProgramProcess::ProgramProcess(std::string program, std::vector<std::string> arguments, const ProgramHome& home)
    : mProgram(std::move(program)), mArguments(std::move(arguments)), mHome(home)
{
}

ProgramProcess::~ProgramProcess()
{
    // SIGKILL ends a stopped program too, so the blocking wait below also works after Stop. The
    // wait leaves no zombie behind.
    if (mPid > 0) {
        ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
}

bool ProgramProcess::Start()
{
    // The strings and pointer arrays are made before the fork, which leaves the child little more
    // than system calls. The arrays point into these strings, so the vectors must not change until
    // execve.
    std::vector<std::string> environment = mHome.Environment();
    std::vector<char*> envp;
    for (std::string& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {mProgram};
    arguments.insert(arguments.end(), mArguments.begin(), mArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string out = (mHome.Root() / (mOutputPrefix + "stdout.txt")).string();
    const std::string err = (mHome.Root() / (mOutputPrefix + "stderr.txt")).string();

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        // A crash that a test provokes leaves no core file.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // From here a failure shows as an exit status: 126 when the folder cannot be entered, 127
        // when execve fails. Start has returned true by then. _exit skips the exit handlers and
        // buffers copied from the test process.
        if (!mWorkingFolder.empty() && ::chdir(mWorkingFolder.c_str()) != 0)
            ::_exit(126);
        ::execve(mProgram.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    mPid = pid;
    return true;
}

bool ProgramProcess::WaitForLogLine(const std::string& text, int timeoutMilliseconds)
{
    // The whole log is read at each try, so text written before the call counts as well.
    return Until(timeoutMilliseconds, [&] { return mHome.ReadLog().find(text) != std::string::npos; });
}

bool ProgramProcess::WaitForWindow(const std::string& title, int minimumWidth, int timeoutMilliseconds, Window& window)
{
    X11Screen server(mHome.Display());
    if (!server.IsOpen())
        return false;
    return Until(timeoutMilliseconds, [&] {
        for (const X11Screen::Window& found : server.TopLevelWindows()) {
            // The title must match exactly; `window` is written only when a match is found.
            if (found.title == title && found.width >= minimumWidth) {
                window = {found.x, found.y, found.width, found.height};
                return true;
            }
        }
        return false;
    });
}

void ProgramProcess::Signal(int signal)
{
    // SIGSTOP is recorded as a test failure and not sent.
    EXPECT_NE(SIGSTOP, signal) << "a program is stopped with Stop, outside a grab of its X server";
    if (mPid > 0 && signal != SIGSTOP)
        ::kill(mPid, signal);
}

bool ProgramProcess::WaitForStop(int timeoutMilliseconds)
{
    bool stopped = false;
    Until(timeoutMilliseconds, [&] {
        int status = 0;
        // With no child left the polling ends at once and the answer is false. Otherwise it goes
        // on until waitpid reports a stop or an end.
        if (mPid <= 0 || ::waitpid(mPid, &status, WNOHANG | WUNTRACED) != mPid)
            return mPid <= 0;
        // waitpid hands out an end just once, so one seen here has to be recorded or WaitForExit
        // would miss it.
        if (WIFSTOPPED(status))
            stopped = true;
        else
            Ended(status);
        return true;
    });
    return stopped;
}

bool ProgramProcess::Stop(int timeoutMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // How long a busy server may take to answer before the stop is taken
    // for one inside a grab; a server that is only slow costs one more stop.
    std::chrono::milliseconds patience(1000);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Sent directly, because Signal refuses SIGSTOP.
        if (mPid > 0)
            ::kill(mPid, SIGSTOP);
        if (left.count() <= 0 || !WaitForStop(static_cast<int>(left.count())))
            return false;
        // An answer from the server shows that the stopped program holds no grab.
        if (DisplayAnswers(mHome.Display(), patience))
            return true;
        // Running on lets the program release its grab before the next stop. The patience grows
        // from 1000 to 2000 to 4000 ms, while the overall deadline stays fixed.
        Signal(SIGCONT);
        patience *= 2;
    }
}

bool ProgramProcess::WaitForExit(int timeoutMilliseconds)
{
    // A program already reaped, or not started, counts as ended.
    if (mPid <= 0)
        return true;
    int status = 0;
    const bool ended = Until(timeoutMilliseconds, [&] { return ::waitpid(mPid, &status, WNOHANG) == mPid; });
    if (!ended)
        return false;
    Ended(status);
    return true;
}

void ProgramProcess::Ended(int status)
{
    // Once reaped, the id may be given to another process, so it must not be signalled or waited
    // for again.
    mPid = -1;
    mExited = WIFEXITED(status);
    // Exit status 3 gives true, 3 and signal 0; death by SIGKILL gives false, -1 and signal 9.
    mExitCode = mExited ? WEXITSTATUS(status) : -1;
    mSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string ProgramProcess::StandardOutput() const
{
    // The prefix must still be the one Start used, or another file is read.
    return ReadFileText(mHome.Root() / (mOutputPrefix + "stdout.txt"));
}

std::string ProgramProcess::StandardError() const
{
    return ReadFileText(mHome.Root() / (mOutputPrefix + "stderr.txt"));
}

}  // namespace Sonvia::Testing
