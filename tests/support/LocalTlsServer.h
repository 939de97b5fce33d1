#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sonvia::test {

// A TLS server for tests on 127.0.0.1 and a port of the system's choice,
// whose certificate (for 127.0.0.1) it signs itself when it starts: a client
// that checks certificates refuses it, as it would a server whose
// certificate is self-signed, expired or for another name. A client that
// does not check gets `answer` as it is, after its request. Connections are
// served one at a time; the destructor stops it.
class LocalTlsServer {
public:
    explicit LocalTlsServer(std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    ~LocalTlsServer();

    LocalTlsServer(const LocalTlsServer&) = delete;
    LocalTlsServer& operator=(const LocalTlsServer&) = delete;

    // "https://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;
    // Handshakes begun so far.
    int connections() const { return mConnections; }

private:
    void acceptLoop();

    const std::string mAnswer;
    void* mContext = nullptr;  // SSL_CTX
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mConnections{0};
    std::thread mThread;
};

} // namespace sonvia::test
