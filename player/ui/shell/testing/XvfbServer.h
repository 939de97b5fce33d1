#pragma once

#include <string>
#include <sys/types.h>

namespace Sonvia::Testing {

// A private X server (Xvfb) for one test process: it picks a free display
// number itself (-displayfd), so parallel test runs never collide, and it
// goes with the test process however that ends.
class XvfbServer {
public:
    // How long one server may take to report its display; a busy machine
    // starting many servers at once takes tens of seconds.
    static constexpr int ReportSeconds = 120;
    // Servers started in turn when one ends before it reported a display.
    static constexpr int Attempts = 4;

    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb with one screen (e.g. "1600x1200x24") and waits until it
    // reports its display, which it does once it accepts connections. A
    // server that ends before that (it lost a display number to another one
    // starting at the same moment, or could not start) is started again.
    // False, with the reason and the server's last words, when none came up.
    bool Start(const std::string& screen, std::string& error);
    void Stop();

    // ":N" while running.
    const std::string& Display() const { return mDisplay; }
    // This process's child that holds the server (the server is its child).
    pid_t Pid() const { return mPid; }

private:
    enum class Outcome { Reported, Ended, Silent, CannotStart };
    // One server: Reported (mPid, mDisplay set), Ended (it is gone), Silent
    // (it was stopped at the deadline) or CannotStart; `error` says why.
    Outcome StartOnce(const std::string& screen, std::string& error);

    pid_t mPid = -1;  // the server's keeper
    int mAlive = -1;  // the keeper's link to this process
    std::string mDisplay;
};

}  // namespace Sonvia::Testing
