#include "InstanceChannel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Sonvia::UI {
namespace {

constexpr char kGreeting[] = "SONVIA-OPEN 1";
constexpr char kAnswer[] = "OK";

std::string ErrorText(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsThisUser(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

bool WriteAll(int connection, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Reads until the peer shuts its side down. False on an error, on more than
// `limit` bytes, when the deadline passes or when `wake` becomes readable.
bool ReadToEnd(int connection, int wake, size_t limit, std::string& bytes)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(InstanceChannel::ExchangeTimeoutSeconds);
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waits[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(waits, wake >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (wake >= 0 && waits[1].revents != 0)
            return false;
        if (ready == 0 || waits[0].revents == 0)
            continue;
        const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
        if (received == 0)
            return true;
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        if (bytes.size() + static_cast<size_t>(received) > limit)
            return false;
        bytes.append(buffer, static_cast<size_t>(received));
    }
}

}  // namespace

InstanceChannel::~InstanceChannel()
{
    Stop();
}

std::string InstanceChannel::BuildRequest(const std::vector<std::string>& arguments)
{
    std::string bytes(kGreeting);
    bytes.push_back('\0');
    for (const std::string& argument : arguments) {
        // A NUL would split the argument in two.
        bytes.append(argument.c_str());
        bytes.push_back('\0');
    }
    return bytes;
}

bool InstanceChannel::ParseRequest(const std::string& bytes, std::vector<std::string>& arguments)
{
    arguments.clear();
    if (bytes.empty() || bytes.back() != '\0')
        return false;
    size_t start = 0;
    bool greeted = false;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\0', start);
        std::string piece = bytes.substr(start, end - start);
        start = end + 1;
        if (!greeted) {
            if (piece != kGreeting)
                return false;
            greeted = true;
            continue;
        }
        arguments.push_back(std::move(piece));
    }
    return greeted;
}

bool InstanceChannel::Serve(const std::string& path, Receiver receiver, std::string& error)
{
    Stop();
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = "the socket path is too long: " + path;
        return false;
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = ErrorText("socket", errno);
        return false;
    }
    // Only the holder of the instance lock serves: a file here is a crashed run's.
    unlink(path.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = ErrorText("bind", errno);
        close(listener);
        return false;
    }
    chmod(path.c_str(), 0600);
    if (listen(listener, 16) != 0) {
        error = ErrorText("listen", errno);
        close(listener);
        unlink(path.c_str());
        return false;
    }
    if (pipe2(mWake, O_CLOEXEC) != 0) {
        error = ErrorText("pipe", errno);
        close(listener);
        unlink(path.c_str());
        mWake[0] = mWake[1] = -1;
        return false;
    }
    mListener = listener;
    mPath = path;
    mReceiver = std::move(receiver);
    mStopping = false;
    mThread = std::thread([this] { Entry(); });
    return true;
}

void InstanceChannel::Stop()
{
    if (mListener < 0)
        return;
    mStopping = true;
    const char wake = 1;
    while (write(mWake[1], &wake, 1) < 0 && errno == EINTR) {
    }
    if (mThread.joinable())
        mThread.join();
    close(mListener);
    mListener = -1;
    for (int& end : mWake) {
        close(end);
        end = -1;
    }
    unlink(mPath.c_str());
    mPath.clear();
}

void InstanceChannel::Entry()
{
    while (!mStopping) {
        pollfd waits[2] = {{mListener, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        if (waits[0].revents == 0)
            continue;
        const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Answer(connection);
        close(connection);
    }
}

void InstanceChannel::Answer(int connection)
{
    if (!PeerIsThisUser(connection))
        return;
    std::string bytes;
    std::vector<std::string> arguments;
    if (!ReadToEnd(connection, mWake[0], LargestRequest, bytes) || !ParseRequest(bytes, arguments))
        return;
    if (mReceiver)
        mReceiver(std::move(arguments));
    WriteAll(connection, kAnswer);
}

InstanceChannel::Sent InstanceChannel::Send(const std::string& path, const std::vector<std::string>& arguments,
                                            std::string& error)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = "the socket path is too long: " + path;
        return Sent::Failed;
    }
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        error = ErrorText("socket", errno);
        return Sent::Failed;
    }
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        close(connection);
        error = ErrorText("connect", code);
        return code == ENOENT || code == ECONNREFUSED ? Sent::NobodyListens : Sent::Failed;
    }
    Sent result = Sent::Failed;
    std::string reply;
    const timeval timeout{ExchangeTimeoutSeconds, 0};
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (!PeerIsThisUser(connection)) {
        error = "the socket is served by another user";
    } else if (!WriteAll(connection, BuildRequest(arguments)) || shutdown(connection, SHUT_WR) != 0) {
        error = ErrorText("send", errno);
    } else if (!ReadToEnd(connection, -1, 64, reply) || reply != kAnswer) {
        error = "the running player did not answer";
    } else {
        result = Sent::Delivered;
    }
    close(connection);
    return result;
}

}  // namespace Sonvia::UI
