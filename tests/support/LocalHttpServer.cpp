#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace sonvia::test {

namespace {

// Checked after a read that did not complete the head, so a head that ends within the read that
// passes this size is still accepted.
constexpr size_t kMaxRequestBytes = 16 * 1024;
constexpr size_t kMaxBodyBytes = 256 * 1024 * 1024;
// Sleeps last one slice and socket polls ten, so a waiting thread looks at the stop flag about
// every 50 ms at the latest.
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
    // Port 0 lets the system choose; getsockname below reads the choice back into the same
    // structure.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    *port = ntohs(address.sin_port);
    return listener;
}

// Receives what is there within one poll slice: >0 bytes added, 0 nothing
// yet, -1 the peer closed or failed.
int receiveSome(int socket, std::string& text)
{
    pollfd poller{socket, POLLIN, 0};
    // A poll that fails or is interrupted counts as "nothing yet", so the caller's own limit
    // decides when to give up.
    if (::poll(&poller, 1, kPollSliceMs * 10) <= 0)
        return 0;
    char chunk[16384];
    const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0)
        return -1;
    text.append(chunk, static_cast<size_t>(got));
    return 1;
}

// Reads up to the blank line that ends the request's headers; empty on failure.
std::string readRequest(int socket, const std::atomic<bool>& stopping)
{
    std::string text;
    // Each pass adds 50 whether or not bytes came, so there are at most 100 reads: about 5 s for a
    // silent client, less for one that trickles.
    for (int waited = 0; waited < 5000 && !stopping; waited += kPollSliceMs * 10) {
        const int got = receiveSome(socket, text);
        if (got < 0)
            return {};
        if (text.find("\r\n\r\n") != std::string::npos)
            return text;
        if (text.size() > kMaxRequestBytes)
            return {};
    }
    return {};
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Makes sure `buffer` holds at least `size` bytes, reading more as they come;
// false when the client goes quiet for 5 s, closes, or the server stops.
bool fill(int socket, std::string& buffer, size_t size, const std::atomic<bool>& stopping)
{
    // Silence since the last byte, not total time: a slow body may take longer than 5 s as long as
    // something keeps coming.
    int quiet = 0;
    while (buffer.size() < size) {
        if (stopping || quiet >= 5000)
            return false;
        const int got = receiveSome(socket, buffer);
        if (got < 0)
            return false;
        quiet = got > 0 ? 0 : quiet + kPollSliceMs * 10;
    }
    return true;
}

// Reads a chunked body from `buffer` (refilled from the socket) into `body`.
bool readChunked(int socket, std::string& buffer, std::string& body, const std::atomic<bool>& stopping)
{
    // Offset of the next unread byte in `buffer`. For "5\r\nhello\r\n0\r\n\r\n" the first size
    // line ends at 1, data starts at 3 and 10 bytes are needed; the zero chunk then starts at 10
    // and needs 15.
    size_t at = 0;
    for (;;) {
        size_t lineEnd;
        while ((lineEnd = buffer.find("\r\n", at)) == std::string::npos) {
            // Asks for just one more byte, since the length of the size line is not known
            // beforehand.
            if (!fill(socket, buffer, buffer.size() + 1, stopping))
                return false;
        }
        // Parsing stops at the first character that is not a hex digit, so a chunk extension after
        // ";" is ignored.
        const size_t size = std::strtoul(buffer.c_str() + at, nullptr, 16);
        at = lineEnd + 2;
        if (body.size() + size > kMaxBodyBytes)
            return false;
        // The extra 2 cover the line break after the data, so that `at` can step over it to the
        // next size line.
        if (!fill(socket, buffer, at + size + 2, stopping))
            return false;
        if (size == 0)
            return true;  // trailers are not used by our clients
        body.append(buffer, at, size);
        at += size + 2;
    }
}

} // namespace

std::string HttpRequest::header(const std::string& name) const
{
    const std::string wanted = lowered(name);
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find("\r\n", at);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && lowered(line.substr(0, colon)) == wanted) {
            size_t start = colon + 1;
            // Leading spaces are dropped, while trailing ones stay part of the value.
            while (start < line.size() && line[start] == ' ')
                ++start;
            return line.substr(start);
        }
        at = end + 2;
    }
    return {};
}

std::string HttpRequest::pathOnly() const
{
    // Without a "?" find gives npos, and substr then returns the whole target.
    return path.substr(0, path.find('?'));
}


bool HttpReply::send(const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // The socket may take fewer bytes than offered, so this goes on from where the last send
    // ended. A stop part-way leaves `size` above 0 and gives false; an empty send gives true at
    // once.
    while (size > 0 && !mStopping) {
        pollfd poller{mSocket, POLLOUT, 0};
        if (::poll(&poller, 1, kPollSliceMs * 10) <= 0)
            continue;
        // MSG_NOSIGNAL turns a write to a client that has gone into an error return; a SIGPIPE
        // would end the whole test process.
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

bool HttpReply::sendResponse(int status, const std::string& body, const std::string& contentType,
                             const std::string& extraHeaders)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    if (!contentType.empty())
        head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n";
    return send(head) && send(body);
}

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
    // Tested before the stop flag and the limit, so a condition that already holds gives true even
    // with a limit of 0. It runs on the calling thread about every 5 ms and must guard whatever it
    // shares.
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
        // Bytes that still arrive are read and dropped one at a time; a result of 0 is the
        // client's close, a negative one a failure, and both end the wait.
        if (::poll(&poller, 1, kPollSliceMs * 10) > 0 && ::recv(mSocket, &byte, 1, MSG_DONTWAIT) <= 0)
            return;
    }
}

LocalHttpServer::LocalHttpServer()
{
    mListener = listenOnLoopback(64, &mPort);
    // Started once the socket listens, so a client may connect as soon as the constructor returns:
    // the system queues it until the loop accepts.
    mAcceptThread = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    mStopping = true;
    // Joined first, so that no socket or thread can be added while the lists below are worked
    // through.
    mAcceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Wakes handlers that wait in a send or a receive.
        for (int socket : mSockets) {
            if (socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
        }
        // Taken out so that the joins happen without the lock; serve() needs it to finish, and
        // joining while holding it would deadlock.
        connections.swap(mConnections);
    }
    for (std::thread& connection : connections)
        connection.join();
    ::close(mListener);
}

void LocalHttpServer::route(const std::string& path, HttpHandler handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Replaces an earlier handler of the same path; a connection that has already copied the old
    // one still runs that.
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

bool LocalHttpServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The count includes requests recorded before the call, so a wait that starts late still
    // succeeds.
    return mArrived.wait_for(lock, limit, [&] { return mRequests.size() >= count; });
}

void LocalHttpServer::acceptLoop()
{
    while (!mStopping) {
        pollfd poller{mListener, POLLIN, 0};
        if (::poll(&poller, 1, kPollSliceMs * 10) <= 0)
            continue;
        const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Socket and thread are entered under one lock, so serve(), which needs it too, cannot
        // clear its entry before both are stored. Finished threads stay in the list until the
        // destructor joins them.
        std::lock_guard<std::mutex> lock(mMutex);
        mSockets.push_back(socket);
        mConnections.emplace_back([this, socket] { serve(socket); });
    }
}

void LocalHttpServer::serve(int socket)
{
    // Empty when the head did not arrive whole; such a connection is closed without an answer and
    // is not recorded.
    std::string text = readRequest(socket, mStopping);
    HttpRequest request;
    HttpHandler handler;
    bool complete = false;
    HttpReply reply(socket, mStopping);
    if (!text.empty()) {
        const size_t pathStart = text.find(' ');
        const size_t pathEnd = text.find(' ', pathStart + 1);
        const size_t lineEnd = text.find("\r\n");
        const size_t headEnd = text.find("\r\n\r\n");
        // Both spaces must lie in the request line. In "GET /a?b=1 HTTP/1.1" they are at 3 and 10,
        // which gives the target "/a?b=1".
        if (pathStart != std::string::npos && pathEnd != std::string::npos && pathEnd < lineEnd) {
            request.method = text.substr(0, pathStart);
            request.path = text.substr(pathStart + 1, pathEnd - pathStart - 1);
            // Keeps the line break of the last header and leaves out the blank line; with no
            // headers the length comes to 0.
            request.headers = text.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
            complete = true;
        }
        std::string rest = text.substr(headEnd + 4);
        // A client that sent this header may hold its body back until it sees the interim answer,
        // so it goes out before the body is read.
        if (complete && lowered(request.header("Expect")) == "100-continue")
            reply.send("HTTP/1.1 100 Continue\r\n\r\n");
        // Chunked wins over a Content-Length when both are sent. With neither, the body stays
        // empty.
        if (complete && lowered(request.header("Transfer-Encoding")).find("chunked") != std::string::npos) {
            complete = readChunked(socket, rest, request.body, mStopping);
        } else if (complete && !request.header("Content-Length").empty()) {
            const size_t length = std::strtoull(request.header("Content-Length").c_str(), nullptr, 10);
            complete = length <= kMaxBodyBytes && fill(socket, rest, length, mStopping);
            if (complete)
                request.body = rest.substr(0, length);
        }
        // Recorded before the handler runs, so a test can see a request that is still unanswered.
        // Requests with an incomplete body are recorded too, but get the 404 below.
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request);
        mArrived.notify_all();
        auto found = mRoutes.find(request.path);
        if (found == mRoutes.end())
            found = mRoutes.find(request.pathOnly());
        if (found != mRoutes.end())
            handler = found->second;
    }
    if (handler && complete)
        handler(request, reply);
    else if (!text.empty())
        reply.send("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
                   "Connection: close\r\n\r\nNot found");
    ::shutdown(socket, SHUT_WR);
    // Reads away what the client still sends: closing a TCP socket with unread input can reset the
    // connection and lose the end of the answer.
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
    // Nothing accepts from this listener, so connections that reach its queue stay there.
    mListener = listenOnLoopback(0, &mPort);
    // Connections that fill the queue; a further one waits for a place.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(mPort));
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because connecting to a full queue would otherwise hang the constructor.
        // The sockets stay open until the destructor to keep their places.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        mFillers.push_back(filler);
    }
    // Lets the handshakes finish before a test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredPort::~UnansweredPort()
{
    for (int filler : mFillers)
        ::close(filler);
    ::close(mListener);
}

int closedPort()
{
    // The system has just picked this number as free, but nothing reserves it after the close, so
    // it is best used soon.
    int port = 0;
    const int listener = listenOnLoopback(1, &port);
    ::close(listener);
    return port;
}

} // namespace sonvia::test
