/*
 * Runs a program with its output and errors on two pipes and gathers both into strings. The
 * constructor starts it, Poll empties the pipes without blocking, and Wait keeps doing so until
 * the program ends or its time is up. mPid is positive only while there is a child to signal or
 * reap; after a failed start it is -1, and Wait returns -1 at once.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Stops at end of file and on any error. The descriptor must be non-blocking, or an empty pipe
// would hold the caller here.
void ReadAvailable(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0)
            return;
        into.append(buffer, static_cast<size_t>(count));
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment)
{
    int outputPipe[2];
    int errorPipe[2];
    // Close-on-exec keeps these descriptors out of the child; the dup2 actions below give it
    // copies without that flag.
    if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);

    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings, so argumentTexts must be complete first: growing it
    // could move them.
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // The given entries replace inherited ones of the same name; a name
    // without "=" removes the variable.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // An entry "HOME" alone drops the inherited HOME here and, having no "=", is not added below.
    std::vector<std::string> environmentTexts;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = nameOf(*entry);
        bool replaced = false;
        for (const std::string& given : environment)
            replaced = replaced || nameOf(given) == name;
        if (!replaced)
            environmentTexts.emplace_back(*entry);
    }
    for (const std::string& given : environment) {
        if (given.find('=') != std::string::npos)
            environmentTexts.push_back(given);
    }
    std::vector<char*> envp;
    for (std::string& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    if (posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, the pipe would never reach end of file.
    close(outputPipe[1]);
    close(errorPipe[1]);
    mOutput = outputPipe[0];
    mErrors = errorPipe[0];
    fcntl(mOutput, F_SETFL, O_NONBLOCK);
    fcntl(mErrors, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    // Wait(0) kills a child that is still running and reaps it, so no zombie is left.
    if (mPid > 0)
        Wait(0);
    if (mOutput >= 0)
        close(mOutput);
    if (mErrors >= 0)
        close(mErrors);
}

void ChildProcess::Poll()
{
    ReadAvailable(mOutput, output);
    ReadAvailable(mErrors, errors);
}

void ChildProcess::Signal(int signal)
{
    if (mPid > 0)
        kill(mPid, signal);
}

int ChildProcess::Wait(int seconds)
{
    if (mPid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        pollfd fds[2] = {{mOutput, POLLIN, 0}, {mErrors, POLLIN, 0}};
        // Emptying the pipes while waiting keeps a child with much output from blocking on a full
        // one.
        poll(fds, 2, 20);
        Poll();
        const pid_t done = waitpid(mPid, &status, WNOHANG);
        if (done == mPid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &status, 0);
            mPid = -1;
            Poll();
            return -1;
        }
    }
    // The system may reuse the number once the child is reaped, so Signal must not see it again.
    mPid = -1;
    // Catches what was written between the last Poll and the exit.
    Poll();
    // Death by a signal reads as in a shell: SIGINT (2) gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
