/*
 * Runs a small TCP server on its own thread: the constructor binds the socket and starts Serve,
 * which splits what it receives at NULs and stores it for the test thread to read or wait for.
 * mLock guards the messages, the counter, the connection and the stop flag, and mChanged wakes
 * WaitFor. Destruction has to stop and join the thread before the listener is closed.
 */
#include "LinkStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Sonvia::Testing {

LinkStandIn::LinkStandIn()
{
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so bind picks a free one and getsockname writes it back; if a call
    // fails, mPort stays 0.
    if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(mListener, 4) == 0 &&
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        mPort = ntohs(address.sin_port);
    mThread = std::thread(&LinkStandIn::Serve, this);
}

LinkStandIn::~LinkStandIn()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStopping = true;
        // Wakes a recv that Serve is blocked in, since the join below would otherwise wait for the
        // client to hang up.
        if (mConnection >= 0)
            ::shutdown(mConnection, SHUT_RDWR);
    }
    ::shutdown(mListener, SHUT_RDWR);
    mThread.join();
    ::close(mListener);
}

void LinkStandIn::Serve()
{
    for (;;) {
        pollfd wait{mListener, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) {
            std::lock_guard<std::mutex> guard(mLock);
            if (mStopping)
                return;
            continue;
        }
        const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mConnection = connection;
            ++mConnections;
        }
        mChanged.notify_all();
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(count));
            size_t end;
            // One recv may hold several messages or a part of one: "ab\0cd" stores "ab" and keeps
            // "cd" for the next round.
            while ((end = pending.find('\0')) != std::string::npos) {
                {
                    std::lock_guard<std::mutex> guard(mLock);
                    mMessages.push_back(pending.substr(0, end));
                }
                pending.erase(0, end + 1);
                mChanged.notify_all();
            }
        }
        {
            // Resetting and closing under one lock keeps Send and the destructor from using a
            // descriptor that is already closed.
            std::lock_guard<std::mutex> guard(mLock);
            mConnection = -1;
            ::close(connection);
            if (mStopping)
                return;
        }
        mChanged.notify_all();
    }
}

bool LinkStandIn::Send(const std::string& text)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mConnection < 0)
        return false;
    const std::string bytes = text + '\0';
    return ::send(mConnection, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::vector<std::string> LinkStandIn::Messages()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mMessages;
}

int LinkStandIn::Connections()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mConnections;
}

bool LinkStandIn::WaitFor(const std::function<bool(const std::vector<std::string>&, int)>& condition,
                          std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(mLock);
    // The condition runs with mLock held, so it must not call Messages, Connections or Send, which
    // would lock it again.
    return mChanged.wait_for(guard, limit, [&] { return condition(mMessages, mConnections); });
}

}  // namespace Sonvia::Testing
