#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvia::test {

struct HttpRequest {
    std::string path;          // the request target as sent, query included
    std::string headers;       // the request's header lines as they came
    std::string method = {};   // "GET", "POST"...
    std::string body = {};     // the whole body (Content-Length or chunked)

    // The value of the first header of that name (any letter case), "" when absent.
    std::string header(const std::string& name) const;
    // The target without its query.
    std::string pathOnly() const;
};

// The connection a handler answers on. Every wait ends early when the server
// stops; a send fails once the client has gone.
class HttpReply {
public:
    HttpReply(int socket, const std::atomic<bool>& stopping) : mSocket(socket), mStopping(stopping) {}

    bool send(const void* data, size_t size);
    bool send(const std::string& text) { return send(text.data(), text.size()); }
    // A whole answer: status line, Content-Type, Content-Length, extra header
    // lines (each ending in "\r\n"), Connection: close, then the body.
    bool sendResponse(int status, const std::string& body, const std::string& contentType = "text/plain",
                      const std::string& extraHeaders = std::string());
    // False when the server stops meanwhile.
    bool pause(std::chrono::milliseconds time) const;
    // Waits until condition holds (true), the server stops or `limit` passes.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) const;
    // Waits until the client closes the connection, at most `limit`.
    void waitForClose(std::chrono::milliseconds limit) const;

private:
    int mSocket;
    const std::atomic<bool>& mStopping;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpReply&)>;

// An HTTP/1.1 server for tests on 127.0.0.1 and a port of the system's choice:
// each connection on a thread of its own, answered by the handler of its
// target (the exact target first, then the target without its query; 404 for
// others), closed when the handler returns. Request bodies are read whole
// (an "Expect: 100-continue" is answered first). The destructor stops it and
// joins every thread.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(const std::string& path, HttpHandler handler);
    std::string url(const std::string& path) const;
    int port() const { return mPort; }
    // Requests received so far, for tests that look at what the client sent.
    std::vector<HttpRequest> requests() const;
    // Waits until `count` requests have come in (true), at most `limit`.
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) const;

private:
    void acceptLoop();
    void serve(int socket);

    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    mutable std::condition_variable mArrived;
    std::map<std::string, HttpHandler> mRoutes;
    std::vector<HttpRequest> mRequests;
    std::vector<int> mSockets;
    std::vector<std::thread> mConnections;
    std::thread mAcceptThread;
};

// A listening socket whose queue is full, so that a connection to it is never
// accepted: connecting hangs until the client gives up.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();

    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    int port() const { return mPort; }

private:
    int mListener = -1;
    int mPort = 0;
    std::vector<int> mFillers;
};

// A port with nothing listening on it: connecting is refused at once.
int closedPort();

} // namespace sonvia::test
