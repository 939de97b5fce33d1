#pragma once

// What the tests of the one-running-player channel share: an inbox for
// what a serving channel received, and a client that speaks the protocol
// one step at a time.
#include "InstanceChannel.h"

#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Sonvia::Testing {

// What a serving channel received and noted, for the test's thread to wait on.
class Inbox {
public:
    UI::InstanceChannel::Receiver Receiver()
    {
        return [this](std::vector<std::string> arguments) {
            std::lock_guard<std::mutex> guard(mLock);
            mRequests.push_back(std::move(arguments));
            mChanged.notify_all();
        };
    }
    UI::InstanceChannel::Note Notes()
    {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> guard(mLock);
            mNotes.push_back(text);
            mChanged.notify_all();
        };
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(30), [&] { return mRequests.size() >= count; });
    }
    bool WaitForNotes(size_t count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(30), [&] { return mNotes.size() >= count; });
    }
    std::vector<std::vector<std::string>> Requests()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mRequests;
    }
    std::vector<std::string> NoteLines()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mNotes;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::vector<std::string>> mRequests;
    std::vector<std::string> mNotes;
};

// True once the condition holds (checked every few milliseconds), false
// when it did not within the time: for a state another thread or process
// changes without telling.
template <class Condition>
bool EventuallyTrue(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One connection to a socket, driven step by step.
class RawClient {
public:
    RawClient() = default;
    RawClient(RawClient&& other) noexcept : mSocket(other.mSocket) { other.mSocket = -1; }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    // Connects at once (false when it cannot: nobody listens, or the queue is
    // full). Programs the test starts do not inherit the connection.
    bool Connect(const std::string& path, bool blocking = true)
    {
        Close();
        mSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        return ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool Write(const std::string& bytes)
    {
        return ::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    void EndWriting() { ::shutdown(mSocket, SHUT_WR); }
    // What arrives until `count` bytes came or the peer closed (30 s at most).
    std::string Read(size_t count = 1024)
    {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd wait = {mSocket, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t received = ::recv(mSocket, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            if (received <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(received));
        }
        return bytes;
    }
    // True once the peer has closed its side (30 s at most).
    bool WaitForEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait = {mSocket, POLLIN, 0};
            char byte;
            if (::poll(&wait, 1, 100) > 0)
                return ::recv(mSocket, &byte, 1, MSG_DONTWAIT) == 0;
        }
        return false;
    }
    void Close()
    {
        if (mSocket >= 0)
            ::close(mSocket);
        mSocket = -1;
    }
    ~RawClient() { Close(); }

private:
    int mSocket = -1;
};

// Sets an environment variable (null: unsets it) for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : mName(name)
    {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (mHad)
            mOld = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (mHad)
            ::setenv(mName.c_str(), mOld.c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string mName;
    std::string mOld;
    bool mHad = false;
};

// Runs `body` in a forked child (a later start is a process of its own: the
// instance lock belongs to a process); its return value is the child's exit
// status. The child goes with the test that started it.
inline ForkedChild StartChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return ForkedChild(pid);
}

inline int ExitStatusOf(ForkedChild& child)
{
    const int status = child.Wait();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace Sonvia::Testing
