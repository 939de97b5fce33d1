#pragma once

#include <string>
#include <sys/types.h>

namespace Sonvia::Testing {

// A private X server (Xvfb) for one test process: it picks a free display
// number itself (-displayfd), so parallel test runs never collide.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb with one screen (e.g. "1600x1200x24"); false, with the
    // reason, when it does not come up within 20 seconds.
    bool Start(const std::string& screen, std::string& error);
    void Stop();

    // ":N" while running.
    const std::string& Display() const { return mDisplay; }
    pid_t Pid() const { return mPid; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

}  // namespace Sonvia::Testing
