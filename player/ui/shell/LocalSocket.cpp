/*
 * Makes socket calls that do not block and bounds the waits between them by a deadline. WaitForAny
 * is the one place that sleeps: WriteAll turns to it when the socket has no room, while
 * ReceiveSome returns at once and leaves waiting to its caller. No state is kept between calls.
 */
#include "LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace Sonvia::UI::LocalSocket {
namespace {

int MillisecondsUntil(Clock::time_point deadline)
{
    // A deadline already past gives 0, since poll() takes a negative time-out as endless. One more
    // than an hour off gives 3600000, and WaitForAny polls again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

}  // namespace

std::string ErrorText(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, as its closing zero byte must fit.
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

int WaitForAny(pollfd* waits, size_t count, Clock::time_point deadline)
{
    for (;;) {
        for (size_t i = 0; i < count; ++i)
            waits[i].revents = 0;
        const int ready = poll(waits, count, MillisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return -1;
        for (size_t i = 0; ready > 0 && i < count; ++i) {
            if (waits[i].revents != 0)
                return static_cast<int>(i);
        }
        // The cast drops fractions: with 0.4 ms left poll() gets 0 and returns early, so the clock
        // decides.
        if (ready == 0 && Clock::now() >= deadline)
            return -1;
    }
}

bool WriteAll(int connection, const std::string& bytes, int wake, Clock::time_point deadline)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The connection comes first, so room to write wins over a simultaneous wake; a wake (1)
        // or time-out (-1) gives up, perhaps with part sent.
        pollfd waits[2] = {{connection, POLLOUT, 0}, {wake, POLLIN, 0}};
        if (WaitForAny(waits, 2, deadline) != 0)
            return false;
    }
    return true;
}

Received ReceiveSome(int connection, std::string& bytes)
{
    char buffer[4096];
    for (;;) {
        const ssize_t received = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received > 0) {
            bytes.append(buffer, static_cast<size_t>(received));
            return Received::Some;
        }
        if (received == 0)
            return Received::End;
        if (errno == EINTR)
            continue;
        // errno stays set for the caller, which tells a reset from other failures by it.
        return errno == EAGAIN || errno == EWOULDBLOCK ? Received::Some : Received::Failed;
    }
}

Descriptor::~Descriptor()
{
    if (mDescriptor >= 0)
        close(mDescriptor);
}

}  // namespace Sonvia::UI::LocalSocket
