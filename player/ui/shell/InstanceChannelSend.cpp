#include "InstanceChannel.h"

#include "LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace Sonvia::UI {
namespace {

using namespace LocalSocket;

// How long a sender waits before it says that it waits.
constexpr auto kPatience = std::chrono::seconds(1);
// Between attempts to connect while the player's queue of connections is full.
constexpr auto kConnectRetry = std::chrono::milliseconds(20);

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// "10 seconds", "1 second", "300 milliseconds".
std::string DurationText(std::chrono::milliseconds duration)
{
    const long long milliseconds = duration.count();
    if (milliseconds % 1000 != 0)
        return std::to_string(milliseconds) + " milliseconds";
    const long long seconds = milliseconds / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// The sending side: one connection, one deadline, and a stop descriptor.
class Sender {
public:
    explicit Sender(const InstanceChannel::SendOptions& options)
        : mOptions(options),
          mStart(options.begun == Clock::time_point() ? Clock::now() : options.begun),
          mDeadline(mStart + options.timeout),
          mAllowed(options.timeout)
    {
    }

    enum class Waited { Ready, Stopped, TimedOut };

    // Waits for `events` on `descriptor` (none: only for the time) until `until` or the deadline.
    Waited Wait(int descriptor, short events, Clock::time_point until)
    {
        until = std::min(until, mDeadline);
        for (;;) {
            const bool patient = !mSaidWaiting && mOptions.onWaiting;
            const Clock::time_point end = patient ? std::min(until, mStart + kPatience) : until;
            // poll() passes over a descriptor of -1.
            pollfd waits[2] = {{mOptions.stop, POLLIN, 0}, {descriptor, events, 0}};
            const int which = WaitForAny(waits, 2, end);
            if (which == 0)
                return Waited::Stopped;
            if (which == 1)
                return Waited::Ready;
            if (patient && Clock::now() >= mStart + kPatience) {
                mSaidWaiting = true;
                mOptions.onWaiting();
            }
            if (Clock::now() >= until)
                return Waited::TimedOut;
        }
    }
    Waited Wait(int descriptor, short events) { return Wait(descriptor, events, mDeadline); }

    void Extend(std::chrono::milliseconds more)
    {
        const Clock::time_point until = Clock::now() + more;
        if (until > mDeadline) {
            mDeadline = until;
            mAllowed = more;
            mExtended = true;
        }
    }
    bool Expired() const { return Clock::now() >= mDeadline; }
    // The time that ran out, as the deadline was set: the time-out from the
    // first attempt, or the start-up time-out from the player's last "still
    // starting". Never the time measured, which always runs a little over.
    std::string Allowed() const
    {
        return DurationText(mAllowed) + (mExtended ? " of its answer that it is still starting" : "");
    }

private:
    const InstanceChannel::SendOptions& mOptions;
    const Clock::time_point mStart;
    Clock::time_point mDeadline;
    std::chrono::milliseconds mAllowed;
    bool mExtended = false;
    bool mSaidWaiting = false;
};

}  // namespace

InstanceChannel::Sent InstanceChannel::Send(const std::string& path, const std::vector<std::string>& arguments,
                                            const SendOptions& options, std::string& error)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = "the socket path is too long: " + path;
        return Sent::Failed;
    }
    Descriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.Get() < 0) {
        error = ErrorText("socket", errno);
        return Sent::Failed;
    }
    Sender sender(options);
    const auto stopped = [&error] {
        error = "stopped before the running player took the request";
        return Sent::Stopped;
    };
    const auto late = [&error, &sender](const char* what) {
        error = std::string("the running player did not ") + what + " within " + sender.Allowed();
        return Sent::Failed;
    };

    // A full queue of connections (a player that does not accept) gives
    // EAGAIN at once: try again until the deadline.
    while (connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code == EINPROGRESS) {
            const Sender::Waited waited = sender.Wait(connection.Get(), POLLOUT);
            if (waited == Sender::Waited::Stopped)
                return stopped();
            int result = 0;
            socklen_t size = sizeof result;
            if (waited == Sender::Waited::TimedOut)
                return late("accept the connection");
            if (getsockopt(connection.Get(), SOL_SOCKET, SO_ERROR, &result, &size) != 0 || result != 0) {
                error = ErrorText("connect", result);
                return Sent::Failed;
            }
            break;
        }
        if (code == ENOENT || code == ECONNREFUSED) {
            error = ErrorText("connect", code);
            return Sent::NobodyListens;
        }
        if (code != EAGAIN) {
            error = ErrorText("connect", code);
            return Sent::Failed;
        }
        const Sender::Waited waited = sender.Wait(-1, 0, Clock::now() + kConnectRetry);
        if (waited == Sender::Waited::Stopped)
            return stopped();
        if (sender.Expired())
            return late("accept the connection");
    }
    if (!PeerIsThisUser(connection.Get())) {
        error = "the socket is served by another user";
        return Sent::Failed;
    }

    const std::string request = BuildRequest(arguments);
    size_t written = 0;
    while (written < request.size()) {
        const ssize_t sent = send(connection.Get(), request.data() + written, request.size() - written,
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            written += static_cast<size_t>(sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        const int code = errno;
        if (code != EAGAIN && code != EWOULDBLOCK) {
            error = ErrorText("send", code);
            return code == EPIPE || code == ECONNRESET ? Sent::Refused : Sent::Failed;
        }
        const Sender::Waited waited = sender.Wait(connection.Get(), POLLOUT);
        if (waited == Sender::Waited::Stopped)
            return stopped();
        if (waited == Sender::Waited::TimedOut)
            return late("read the request");
    }

    std::string reply;
    // Until the player's first answer it has taken nothing: its close, even
    // one that resets the connection (a crowd of later starts), asks for a
    // new attempt.
    bool answered = false;
    for (;;) {
        if (StartsWith(reply, WaitAnswer)) {
            // Still starting: it takes the request once its window is up.
            reply.erase(0, std::strlen(WaitAnswer));
            sender.Extend(options.startUpTimeout);
        }
        if (reply == ReadyAnswer)
            break;
        if (!StartsWith(ReadyAnswer, reply) && !StartsWith(WaitAnswer, reply)) {
            error = "the running player gave an answer that is not one";
            return Sent::Failed;
        }
        const Sender::Waited waited = sender.Wait(connection.Get(), POLLIN);
        if (waited == Sender::Waited::Stopped)
            return stopped();
        if (waited == Sender::Waited::TimedOut)
            return late("take the request");
        const Received received = ReceiveSome(connection.Get(), reply);
        if (received == Received::End) {
            error = "the running player closed the connection without taking the request";
            return Sent::Refused;
        }
        if (received == Received::Failed) {
            const int code = errno;
            if (!answered && (code == ECONNRESET || code == EPIPE)) {
                error = "the running player closed the connection without taking the request (" +
                        ErrorText("recv", code) + ")";
                return Sent::Refused;
            }
            error = ErrorText("recv", code);
            return Sent::Failed;
        }
        answered = answered || !reply.empty();
    }
    // The request is carried out exactly when this is written.
    if (send(connection.Get(), Confirmation, std::strlen(Confirmation), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(std::strlen(Confirmation))) {
        error = "the running player gave the request up before this start confirmed it";
        return Sent::Failed;
    }
    return Sent::Delivered;
}

}  // namespace Sonvia::UI
