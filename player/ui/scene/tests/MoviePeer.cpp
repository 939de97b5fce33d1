/*
 * Runs the movie's end of the link over one TCP socket. Receive turns bytes into messages: it
 * keeps the unfinished tail in mPartial and queues each message once its NUL arrives, while Next
 * and WaitForClose call it until they have what they want or the deadline passes. Drain reads the
 * socket itself and only counts. Everything sent goes through SendRaw. Connect has to come first,
 * and it clears what an earlier connection left behind.
 */
#include "MoviePeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Sonvia::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// Takes `expected` from the front of `text` at `at`.
bool Take(const std::string& text, size_t& at, const std::string& expected)
{
    // `at` never passes the end of the text, where compare would throw; a remainder shorter than
    // `expected` just does not match.
    if (text.compare(at, expected.size(), expected) != 0)
        return false;
    at += expected.size();
    return true;
}

// Reads up to `stop` (not included) and steps past it.
bool Until(const std::string& text, size_t& at, const std::string& stop, std::string& value)
{
    const size_t end = text.find(stop, at);
    if (end == std::string::npos)
        return false;
    value = text.substr(at, end - at);
    at = end + stop.size();
    return true;
}

}  // namespace

std::string MoviePeer::Invoke::Call() const
{
    std::string call = name + "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            call += ",";
        call += arguments[i].type == "string" ? "\"" + arguments[i].text + "\"" : arguments[i].text;
    }
    return call + ")";
}

MoviePeer::~MoviePeer()
{
    Close();
}

bool MoviePeer::Connect(int port, std::chrono::milliseconds limit)
{
    Close();
    mEnded = false;
    mPartial.clear();
    mMessages.clear();
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        // Each try takes a new socket, because one whose connect failed cannot portably be used
        // again. The clock is checked after a failure, so even a limit of 0 gets one try.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const int on = 1;
            // Otherwise the kernel may hold back a small write and join it to the next, which
            // would undo the cuts of SendInPieces.
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            mSocket = socket;
            return true;
        }
        ::close(socket);
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True means that the caller may go on, not that a message is complete: an interrupted call and
// half a message both give true. After false, mEnded tells the end of the connection from a
// timeout.
bool MoviePeer::Receive(Clock::time_point deadline)
{
    if (mSocket < 0 || mEnded)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd wait{mSocket, POLLIN, 0};
    const int ready = ::poll(&wait, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return false;
    char buffer[65536];
    const ssize_t received = ::recv(mSocket, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR)
        return true;
    // A failed read, such as after a reset, counts as the end just like an orderly close.
    if (received <= 0) {
        mEnded = true;
        return false;
    }
    for (ssize_t i = 0; i < received; ++i) {
        if (buffer[i] == '\0') {
            mMessages.push_back(std::move(mPartial));
            // A moved-from string has no promised content, so it is emptied before the next
            // message is gathered in it.
            mPartial.clear();
        } else {
            mPartial += buffer[i];
        }
    }
    return true;
}

std::optional<std::string> MoviePeer::Next(std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (mMessages.empty()) {
        // With less than a millisecond left the wait rounds down to 0, so Receive can give false
        // before the deadline; only the clock decides that time is up.
        if (!Receive(deadline) && (mEnded || Clock::now() >= deadline || mSocket < 0))
            return std::nullopt;
    }
    std::string message = std::move(mMessages.front());
    mMessages.pop_front();
    return message;
}

std::optional<MoviePeer::Invoke> MoviePeer::NextInvoke(std::chrono::milliseconds limit)
{
    const std::optional<std::string> message = Next(limit);
    if (!message)
        return std::nullopt;
    Invoke invoke = ParseInvoke(*message);
    // The answer goes out even if the document did not parse; the caller learns that from `valid`.
    if (mAnswering)
        Send("Return,<undefined/>");
    return invoke;
}

bool MoviePeer::Drain(long count, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    // Messages already queued count too; after them, each NUL read is one more.
    long seen = static_cast<long>(mMessages.size());
    mMessages.clear();
    char buffer[65536];
    while (seen < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{mSocket, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t received = ::recv(mSocket, buffer, sizeof buffer, 0);
        if (received <= 0)
            return false;
        for (ssize_t i = 0; i < received; ++i)
            seen += buffer[i] == '\0' ? 1 : 0;
    }
    mPartial.clear();
    return true;
}

bool MoviePeer::SendRaw(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the SIGPIPE it would
        // otherwise raise ends the test process by default.
        const ssize_t sent = ::send(mSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool MoviePeer::Send(const std::string& text)
{
    return SendRaw(text + std::string(1, '\0'));
}

bool MoviePeer::SendInPieces(const std::string& bytes, const std::vector<size_t>& cuts)
{
    size_t from = 0;
    for (const size_t cut : cuts) {
        // Cuts have to rise. For 5 bytes and cuts 3, 3, 5 the pieces are 3 and 2 bytes: the
        // repeated cut and the one at the end are skipped, so no piece is empty.
        if (cut <= from || cut >= bytes.size())
            continue;
        if (!SendRaw(bytes.substr(from, cut - from)))
            return false;
        from = cut;
    }
    return SendRaw(bytes.substr(from));
}

void MoviePeer::Close()
{
    if (mSocket >= 0)
        ::close(mSocket);
    mSocket = -1;
}

void MoviePeer::Kill()
{
    if (mSocket < 0)
        return;
    // Linger switched on with a time of 0 makes close reset the connection and drop unsent data.
    const linger reset{1, 0};
    setsockopt(mSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    Close();
}

bool MoviePeer::WaitForClose(std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (!mEnded) {
        if (!Receive(deadline) && !mEnded && Clock::now() >= deadline)
            return false;
    }
    return true;
}

MoviePeer::Invoke MoviePeer::ParseInvoke(const std::string& document)
{
    Invoke invoke;
    size_t at = 0;
    // The name's closing quote and returntype stand together without a space. Any mismatch returns
    // a fresh Invoke, so that no half-read document reaches the caller.
    if (!Take(document, at, "<invoke name=\"") || !Until(document, at, "\"", invoke.name) ||
        !Take(document, at, "returntype=\"") || !Until(document, at, "\">", invoke.returnType) ||
        !Take(document, at, "<arguments>"))
        return Invoke();
    while (!Take(document, at, "</arguments>")) {
        Argument argument;
        if (Take(document, at, "<number>")) {
            argument.type = "number";
            if (!Until(document, at, "</number>", argument.text))
                return Invoke();
        } else if (Take(document, at, "<string>")) {
            argument.type = "string";
            if (!Until(document, at, "</string>", argument.text))
                return Invoke();
        } else {
            return Invoke();
        }
        invoke.arguments.push_back(argument);
    }
    if (!Take(document, at, "</invoke>") || at != document.size())
        return Invoke();
    invoke.valid = true;
    return invoke;
}

}  // namespace Sonvia::Testing
