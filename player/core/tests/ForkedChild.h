#pragma once

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sonvia::Testing {

// A process a test forked, which goes with the test: one the test has not
// waited for when it leaves (an assertion that failed returns at once) is
// killed and reaped. Otherwise a child made to wait for a word from the test
// would run on, holding the test's output open, which CTest waits for until
// its time-out. Held by the parent only: the child ends with _exit.
class ForkedChild {
public:
    explicit ForkedChild(pid_t pid) : mPid(pid) {}
    ~ForkedChild() { Kill(); }
    ForkedChild(ForkedChild&& other) noexcept : mPid(other.mPid) { other.mPid = -1; }
    ForkedChild& operator=(ForkedChild&& other) noexcept
    {
        if (this != &other) {
            Kill();
            mPid = other.mPid;
            other.mPid = -1;
        }
        return *this;
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // 0 in the child, negative when the fork failed.
    pid_t Pid() const { return mPid; }

    // Waits for the child's end: its wait status, or -1 without a child.
    int Wait()
    {
        if (mPid <= 0)
            return -1;
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(mPid, &status, 0)) < 0 && errno == EINTR) {
        }
        mPid = -1;
        return ended < 0 ? -1 : status;
    }

    // Ends the child now: its wait status, or -1 without a child.
    int Kill()
    {
        if (mPid > 0)
            ::kill(mPid, SIGKILL);
        return Wait();
    }

private:
    pid_t mPid;
};

// A pipe a test shares with a child it forks. Each side closes the end it
// does not use right after the fork, so that a read sees the end of the
// pipe once the other side has gone, however it went.
class Pipe {
public:
    Pipe()
    {
        if (::pipe(mEnds) != 0)
            mEnds[0] = mEnds[1] = -1;
    }
    ~Pipe()
    {
        CloseReading();
        CloseWriting();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool IsOpen() const { return mEnds[0] >= 0 || mEnds[1] >= 0; }
    int Reading() const { return mEnds[0]; }
    int Writing() const { return mEnds[1]; }
    void CloseReading() { Close(mEnds[0]); }
    void CloseWriting() { Close(mEnds[1]); }

private:
    static void Close(int& end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }

    int mEnds[2];
};

}  // namespace Sonvia::Testing
