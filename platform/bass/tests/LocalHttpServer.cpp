/*
 * Runs a small HTTP server on the loopback address, and makes ports that refuse a connection or
 * leave it hanging. One thread accepts connections and starts a further thread for each, which
 * reads the request, records it, looks up the handler by path and lets it write through HttpReply.
 * mMutex guards the routes, the recorded requests and the lists of sockets and threads. Waits are
 * cut into short slices that check mStopping, so the destructor can join the threads soon after
 * setting it.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace sonvia::bass::test {

namespace {

constexpr size_t kMaxRequestBytes = 16 * 1024;
constexpr int kPollSliceMs = 5;

// A socket listening on 127.0.0.1 at a port the system picks.
int listenOnLoopback(int backlog, int* port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The port is known only once bind has picked it, so getsockname comes last and overwrites the
    // zero in address.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    *port = ntohs(address.sin_port);
    return listener;
}

// Reads up to the blank line that ends the request's headers; empty on failure.
std::string readRequest(int socket, const std::atomic<bool>& stopping)
{
    std::string text;
    char chunk[2048];
    // Counts rounds, not real time: at most 100 polls of 50 ms each, so a silent client is given
    // up after about five seconds.
    for (int waited = 0; waited < 5000 && !stopping; waited += kPollSliceMs * 10) {
        pollfd poller{socket, POLLIN, 0};
        if (::poll(&poller, 1, kPollSliceMs * 10) <= 0)
            continue;
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            return {};
        text.append(chunk, static_cast<size_t>(got));
        // Searches the whole text, since the blank line may be split between two reads.
        if (text.find("\r\n\r\n") != std::string::npos)
            return text;
        if (text.size() > kMaxRequestBytes)
            return {};
    }
    return {};
}

} // namespace

// True only when all bytes were handed to the system; false tells a handler to give up, because
// the client is gone or the server is stopping.
bool HttpReply::send(const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0 && !mStopping) {
        pollfd poller{mSocket, POLLOUT, 0};
        if (::poll(&poller, 1, kPollSliceMs * 10) <= 0)
            continue;
        // MSG_NOSIGNAL makes a write to a closed connection fail with an error; the SIGPIPE sent
        // otherwise would end the whole test process.
        const ssize_t sent = ::send(mSocket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return size == 0;
}

// Returns false if the server is stopping, so that a handler can leave its loop at once.
bool HttpReply::pause(std::chrono::milliseconds time) const
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!mStopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(kPollSliceMs, time.count())));
    return !mStopping;
}

bool HttpReply::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the limit, so one that already holds succeeds even with a
    // limit of zero.
    while (!condition()) {
        if (mStopping || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
    }
    return true;
}

void HttpReply::waitForClose(std::chrono::milliseconds limit) const
{
    char byte;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!mStopping && std::chrono::steady_clock::now() < end) {
        pollfd poller{mSocket, POLLIN, 0};
        // Bytes that still arrive are read and dropped; a result of 0 means the client has closed,
        // a negative one that the connection failed.
        if (::poll(&poller, 1, kPollSliceMs * 10) > 0 && ::recv(mSocket, &byte, 1, MSG_DONTWAIT) <= 0)
            return;
    }
}

LocalHttpServer::LocalHttpServer()
{
    mListener = listenOnLoopback(64, &mPort);
    mAcceptThread = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    mStopping = true;
    // Joined first, so that no socket or thread is added after the lists are gone through below.
    mAcceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Wakes handlers that wait in a send or a receive.
        for (int socket : mSockets) {
            if (socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
        }
        // Taken out of the shared list so that the joins happen without the lock. The threads need
        // it to finish, and holding it here would deadlock.
        connections.swap(mConnections);
    }
    for (std::thread& connection : connections)
        connection.join();
    ::close(mListener);
}

void LocalHttpServer::route(const std::string& path, HttpHandler handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRoutes[path] = std::move(handler);
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<HttpRequest> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

void LocalHttpServer::acceptLoop()
{
    while (!mStopping) {
        pollfd poller{mListener, POLLIN, 0};
        // Polling with a time limit keeps the thread from blocking in accept, where it would not
        // see mStopping.
        if (::poll(&poller, 1, kPollSliceMs * 10) <= 0)
            continue;
        const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Held while the thread starts, so the socket is in the list before serve can look for it
        // there.
        std::lock_guard<std::mutex> lock(mMutex);
        mSockets.push_back(socket);
        mConnections.emplace_back([this, socket] { serve(socket); });
    }
}

void LocalHttpServer::serve(int socket)
{
    const std::string text = readRequest(socket, mStopping);
    HttpRequest request;
    HttpHandler handler;
    // A request that could not be read is neither recorded nor answered.
    if (!text.empty()) {
        const size_t pathStart = text.find(' ');
        const size_t pathEnd = text.find(' ', pathStart + 1);
        const size_t lineEnd = text.find("\r\n");
        if (pathStart != std::string::npos && pathEnd != std::string::npos) {
            // In "GET /song.mp3 HTTP/1.1" the spaces are at 3 and 13, so the path is the 9
            // characters from position 4.
            request.path = text.substr(pathStart + 1, pathEnd - pathStart - 1);
            request.headers = text.substr(lineEnd + 2);
        }
        // The lock ends with this block, before the handler runs. The handler is copied, so a slow
        // one holds up no other connection and its route may be replaced meanwhile.
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request);
        const auto found = mRoutes.find(request.path);
        if (found != mRoutes.end())
            handler = found->second;
    }
    HttpReply reply(socket, mStopping);
    if (handler)
        handler(request, reply);
    else if (!text.empty())
        reply.send("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
                   "Connection: close\r\n\r\nNot found");
    ::shutdown(socket, SHUT_WR);
    // Gives the client time to read the rest and close. Closing a socket with unread input resets
    // the connection, which can cost the client the end of the reply.
    reply.waitForClose(std::chrono::milliseconds(200));
    std::lock_guard<std::mutex> lock(mMutex);
    // Closed under the lock, so the destructor never shuts down a number reused meanwhile.
    for (int& open : mSockets) {
        if (open == socket)
            open = -1;
    }
    ::close(socket);
}

UnansweredPort::UnansweredPort()
{
    // Nothing accepts from this listener. With a backlog of 0 Linux still queues one connection,
    // hence more than one filler.
    mListener = listenOnLoopback(0, &mPort);
    // Connections that fill the queue; a further one waits for a place.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(mPort));
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a connect that finds the queue full would otherwise hang here; its
        // result is of no interest.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        mFillers.push_back(filler);
    }
    // Lets the handshakes finish before a test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredPort::~UnansweredPort()
{
    // The fillers stay open for the object's whole life, as they are what keeps the queue full.
    for (int filler : mFillers)
        ::close(filler);
    ::close(mListener);
}

// Binds a port to learn a free number, then closes it, so that connecting there is refused. The
// number is not reserved after the return.
int closedPort()
{
    int port = 0;
    const int listener = listenOnLoopback(1, &port);
    ::close(listener);
    return port;
}

} // namespace sonvia::bass::test
