#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing {

// The program's end of the movie link for tests of the scene page and its
// shim: listens on 127.0.0.1 (a port of the system's choice), serves one
// connection at a time, keeps every NUL-terminated message that arrives and
// sends texts with a NUL after them.
class LinkStandIn {
public:
    LinkStandIn();
    ~LinkStandIn();
    LinkStandIn(const LinkStandIn&) = delete;
    LinkStandIn& operator=(const LinkStandIn&) = delete;

    int Port() const { return mPort; }
    bool Send(const std::string& text);
    std::vector<std::string> Messages();
    int Connections();
    // Waits until the condition on the messages (or connections) holds; false after the time.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&, int connections)>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    void Serve();

    int mListener = -1;
    int mPort = 0;
    int mConnection = -1;
    int mConnections = 0;
    bool mStopping = false;
    std::vector<std::string> mMessages;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::thread mThread;
};

}  // namespace Sonvia::Testing
