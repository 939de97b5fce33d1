/*
 * Asks an X server for a sign of life by speaking the raw X11 protocol over its local socket.
 * DisplayAnswers turns the display's name into a socket path, and a Connection owns the socket
 * during the call. The set-up and one request go out in turn, their answers read under one shared
 * deadline.
 */
#include "DisplayAnswers.h"

#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Sonvia::Testing {
namespace {

using Clock = std::chrono::steady_clock;

class Connection {
public:
    explicit Connection(int socket) : mSocket(socket) {}
    ~Connection()
    {
        if (mSocket >= 0)
            ::close(mSocket);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connect(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        return mSocket >= 0 && ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool Write(const unsigned char* bytes, size_t size)
    {
        // A closed peer gives an error here instead of a SIGPIPE that ends the process.
        return ::send(mSocket, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    // Exactly `size` bytes before the deadline.
    bool Read(unsigned char* bytes, size_t size, Clock::time_point deadline)
    {
        size_t got = 0;
        while (got < size) {
            // Worked out anew on each round, so bytes that trickle in do not stretch the wait
            // beyond the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd wait = {mSocket, POLLIN, 0};
            if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0)
                return false;
            const ssize_t received = ::recv(mSocket, bytes + got, size - got, 0);
            if (received <= 0)
                return false;
            got += static_cast<size_t>(received);
        }
        return true;
    }

private:
    int mSocket;
};

}  // namespace

bool DisplayAnswers(const std::string& display, std::chrono::milliseconds limit)
{
    const size_t colon = display.find(':');
    if (colon == std::string::npos)
        return false;
    // ":99.0" gives "99"; without a dot the count is huge and substr stops at the string's end, so
    // ":5" gives "5".
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    const auto deadline = Clock::now() + limit;
    Connection server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!server.Connect("/tmp/.X11-unix/X" + number))
        return false;
    // Set-up: little-endian, protocol 11.0, no authorization.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char head[8];
    if (!server.Write(setup, sizeof setup) || !server.Read(head, sizeof head, deadline))
        return false;
    if (head[0] != 1)
        return true;  // refused, but answered
    // Bytes 6 and 7 count what follows in units of four bytes, low byte first: 16 and 1 make 272
    // units, 1088 bytes. Left unread, it would be taken for the reply below.
    std::string rest(4u * (head[6] | (head[7] << 8)), '\0');
    if (!server.Read(reinterpret_cast<unsigned char*>(rest.data()), rest.size(), deadline))
        return false;
    // GetInputFocus: its reply (or an error) is 32 bytes.
    const unsigned char request[4] = {43, 0, 1, 0};
    unsigned char reply[32];
    return server.Write(request, sizeof request) && server.Read(reply, sizeof reply, deadline);
}

}  // namespace Sonvia::Testing
