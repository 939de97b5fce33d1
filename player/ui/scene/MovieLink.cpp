/*
 * Exchanges NUL-terminated UTF-8 messages with the scene movie over a loopback TCP socket, one
 * connection at a time. Start opens the listener and a link thread, which accepts a connection,
 * sends the greeting and the queued messages, then reads and dispatches what arrives until the
 * connection ends. Senders on other threads write straight to the connection, or queue while there
 * is none. mLock guards the descriptors, the queue and the running state; the link thread alone
 * closes an accepted connection, while others merely shut it down to wake it.
 */
#include "MovieLink.h"

#include "FlashEventArgs.h"
#include "LoopbackPeer.h"
#include "MovieCommand.h"
#include "MovieFramer.h"

#include "api/ICommandGroup.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "services/CommandManager.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace Sonvia::UI::Controls {
namespace {

void LogError(const std::wstring& text)
{
    Helpers::CoreLog::LogError(text);
}

std::wstring ErrorText(int error)
{
    return Helpers::FromUtf8(std::strerror(error));
}

}  // namespace

MovieLink::MovieLink(int port, CommandGroupSource commandGroup) : mPort(port), mCommandGroup(std::move(commandGroup))
{
}

MovieLink::~MovieLink()
{
    Stop();
}

bool MovieLink::Start()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A link that still runs is kept, and a Close it has not yet acted on is withdrawn.
        if (mRunning) {
            mClosing = false;
            return true;
        }
    }
    // A link thread that ended by itself is still joinable, and assigning a new thread over it
    // would terminate the program.
    if (mThread.joinable())
        mThread.join();
    if (!Listen())
        return false;
    mClosing = false;
    mStopping = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Set before the thread exists, so that Entry's own reset to false cannot be overtaken by
        // this line.
        mRunning = true;
    }
    mThread = std::thread([this] { Entry(); });
    return true;
}

// A listening socket on 127.0.0.1:port (0: one the system chooses), or -1
// with the reason and errno's code.
int MovieLink::ListenOn(int port, std::wstring& failure, int& code)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        code = errno;
        failure = L"no socket: " + ErrorText(code);
        return -1;
    }
    const int on = 1;
    // Lets the port be bound again while old connections of an earlier run are still in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved at once, because the calls that follow, close among them, may change it.
        code = errno;
        failure = L"bind: " + ErrorText(code);
    } else if (listen(listener, 128) != 0) {
        code = errno;
        failure = L"listen: " + ErrorText(code);
    } else {
        return listener;
    }
    close(listener);
    return -1;
}

bool MovieLink::Listen()
{
    std::wstring failure;
    std::wstring moved;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mListener >= 0)
            return true;
        int code = 0;
        int listener = ListenOn(mPort, failure, code);
        // Another program holds the port: any free one serves, since the
        // page's side asks the link which port it listens on.
        if (listener < 0 && code == EADDRINUSE && mPort != 0) {
            std::wstring second;
            listener = ListenOn(0, second, code);
            if (listener < 0)
                failure += L"; any other port: " + second;
        }
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (listener >= 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            failure = L"getsockname: " + ErrorText(errno);
            close(listener);
            listener = -1;
        }
        if (listener >= 0) {
            mListener = listener;
            // Read back from the socket, since with port 0 only the system knows the number it
            // chose.
            mBoundPort = ntohs(address.sin_port);
            if (mBoundPort != mPort && mPort != 0)
                moved = L"The scene movie's link listens on 127.0.0.1:" + std::to_wstring(mBoundPort) + L": port " +
                        std::to_wstring(mPort) + L" is in use by another program.";
        } else {
            // A repeated failure is logged once; later attempts just return false.
            if (mListenFailureLogged)
                return false;
            mListenFailureLogged = true;
        }
    }
    // Logging waits until the lock is released. The move is tested before failure, which still
    // holds the first bind's error when the second attempt succeeded.
    if (!moved.empty()) {
        LogError(moved);
        return true;
    }
    if (failure.empty())
        return true;
    LogError(L"The scene movie's link cannot listen on 127.0.0.1:" + std::to_wstring(mPort) + L" (" + failure +
             L"); calls to the movie wait in its queue.");
    return false;
}

int MovieLink::GetPort() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mBoundPort;
}

// Just sets a flag: a connection being served goes on to its end, and a thread blocked in accept4
// sees the flag when that call next returns.
void MovieLink::Close()
{
    mClosing = true;
}

// Must not run on the link thread, which would then wait for its own end.
void MovieLink::Stop(const std::function<void()>& runPending)
{
    // The flags are set before the shutdowns, so that the woken accept4 or recv finds them already
    // true.
    mClosing = true;
    mStopping = true;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mListener >= 0)
            shutdown(mListener, SHUT_RDWR);
        if (mConnection >= 0)
            shutdown(mConnection, SHUT_RDWR);
    }
    if (!mThread.joinable())
        return;
    if (runPending) {
        std::unique_lock<std::mutex> lock(mLock);
        while (mRunning) {
            // The callback runs without mLock, so it may itself call methods that take it. The
            // wait below lasts at most 2 ms, which keeps the callback running regularly until the
            // link thread has finished.
            lock.unlock();
            runPending();
            lock.lock();
            mChanged.wait_for(lock, std::chrono::milliseconds(2), [this] { return !mRunning; });
        }
    }
    mThread.join();
}

void MovieLink::Send(const std::wstring& message)
{
    SendUtf8(Helpers::ToUtf8(message));
}

// Messages are framed exactly once: queued ones before they enter the queue, greetings just before
// they are written.
void MovieLink::Frame(std::string& bytes)
{
    // One message, whatever the caller's text holds.
    if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr)
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    bytes.push_back('\0');
}

// The greeting is called on the link thread with mLock held, so it must not call back into methods
// that take the lock. A new one takes effect with the next connection.
void MovieLink::SetGreeting(Greeting greeting)
{
    std::lock_guard<std::mutex> guard(mLock);
    mGreeting = std::move(greeting);
}

void MovieLink::SendState(std::string bytes, const std::function<void()>& keep)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        // With a greeting, nothing is queued while disconnected. Because keep and the greeting run
        // under the same lock, a state that keep records is either in the greeting of a new
        // connection or written to it here, without a gap between.
        if (mGreeting) {
            if (keep)
                keep();
            if (mConnection >= 0) {
                Frame(bytes);
                if (!Write(mConnection, bytes))
                    DropConnection();
            }
            return;
        }
    }
    SendUtf8(std::move(bytes));
}

void MovieLink::SendUtf8(std::string bytes)
{
    Frame(bytes);
    bool dropping = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Writing under the lock keeps messages of several threads whole and in order. A message
        // whose write fails is not queued again.
        if (mConnection >= 0) {
            if (!Write(mConnection, bytes))
                DropConnection();
            return;
        }
        if (mQueue.size() >= QueueLimit) {
            mQueue.pop_front();
            // Logged once for each spell without a connection; Entry resets mDropping when a movie
            // connects.
            dropping = !mDropping;
            mDropping = true;
        }
        mQueue.push_back(std::move(bytes));
    }
    if (dropping)
        LogError(L"The scene movie has not connected: its oldest queued calls are dropped.");
}

bool MovieLink::IsConnected() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mConnection >= 0;
}

// Returns whether the wanted state was reached within the limit; the changes of mConnection are
// announced through mChanged.
bool MovieLink::WaitForConnection(bool connected, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, limit, [&] { return (mConnection >= 0) == connected; });
}

size_t MovieLink::GetQueuedCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mQueue.size();
}

bool MovieLink::Write(int connection, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // No SIGPIPE: a movie that went away must not end the program.
        const ssize_t sent = send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // A send that times out also ends here. Part of the message may already be out, so callers
        // must drop the connection instead of trying again.
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Call with mLock held. From here on senders queue their messages.
void MovieLink::DropConnection()
{
    if (mConnection < 0)
        return;
    // The link thread sees the end of the connection and closes it.
    shutdown(mConnection, SHUT_RDWR);
    mConnection = -1;
    mChanged.notify_all();
}

void MovieLink::Entry()
{
    while (!mClosing && !mStopping) {
        int listener;
        {
            std::lock_guard<std::mutex> guard(mLock);
            listener = mListener;
        }
        // Waits without the lock, so that senders can go on queueing.
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            const int error = errno;
            // These errors concern a single attempt or connection; any other one ends the link.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (!mClosing && !mStopping)
                LogError(L"The scene movie's link stops: accept: " + ErrorText(error));
            break;
        }
        if (mClosing || mStopping) {
            close(connection);
            break;
        }
        if (!LoopbackPeer::IsSameUser(connection)) {
            LogError(L"The scene movie's link refused a connection from a process of another user.");
            close(connection);
            continue;
        }
        // Write runs under mLock, so without a time limit a movie that stops reading would block
        // every sender and Stop.
        const timeval timeout{SendTimeoutSeconds, 0};
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        {
            std::lock_guard<std::mutex> guard(mLock);
            // Stop sets mStopping before it takes the lock: either it finds mConnection set and
            // shuts it down, or the flag is seen here.
            if (mStopping) {
                close(connection);
                break;
            }
            // The lock is held until the greeting and the queue are out, so newer messages come
            // after both.
            mConnection = connection;
            mDropping = false;
            if (mGreeting) {
                for (std::string message : mGreeting()) {
                    Frame(message);
                    if (!Write(connection, message)) {
                        DropConnection();
                        break;
                    }
                }
            }
            // If the greeting failed, mConnection is -1 and the queue stays for the next
            // connection. If a queued write fails, just that message is lost.
            while (mConnection >= 0 && !mQueue.empty()) {
                const std::string message = std::move(mQueue.front());
                mQueue.pop_front();
                if (!Write(connection, message)) {
                    DropConnection();
                    break;
                }
            }
            mChanged.notify_all();
        }
        Serve(connection);
        std::lock_guard<std::mutex> guard(mLock);
        if (mConnection == connection)
            mConnection = -1;
        // Closed under the lock and after mConnection is reset, so that no other thread uses a
        // descriptor number the system may already have given away.
        close(connection);
        mChanged.notify_all();
    }
    // With mListener at -1 the next Start opens a fresh socket. Clearing mRunning ends the wait in
    // Stop.
    std::lock_guard<std::mutex> guard(mLock);
    if (mListener >= 0)
        close(mListener);
    mListener = -1;
    mBoundPort = 0;
    mRunning = false;
    mChanged.notify_all();
}

void MovieLink::Serve(int connection)
{
    MovieFramer framer(LargestMessage);
    std::vector<char> buffer(ReceiveSize);
    std::vector<std::string> messages;
    while (!mStopping) {
        const ssize_t received = recv(connection, buffer.data(), buffer.size(), 0);
        if (received == 0)
            return;
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        messages.clear();
        const bool fits = framer.Append(buffer.data(), static_cast<size_t>(received), messages);
        // Messages completed before an oversized one are still dispatched; the connection is given
        // up afterwards.
        for (const std::string& message : messages) {
            if (mStopping)
                return;
            Dispatch(message);
        }
        if (!fits) {
            LogError(L"A message from the scene movie is larger than 1 MiB: its connection is closed.");
            return;
        }
    }
}

// A source given to the constructor decides alone, even when it returns null; the command
// manager's "ae" group serves when there is none.
Services::ICommandGroup* MovieLink::FindCommandGroup()
{
    if (mCommandGroup)
        return mCommandGroup();
    Services::CommandManager* commands = CoreImp::Get().GetCommandManager();
    return commands != nullptr ? commands->GetCommandGroup("ae") : nullptr;
}

// Runs on the link thread. The command group gets the first chance, with split arguments; a
// command it does not take goes to the MovieMessage handlers with the arguments unsplit.
void MovieLink::Dispatch(const std::string& message)
{
    const MovieCommand command = MovieCommand::Parse(Helpers::FromUtf8(message));
    // The movie's answer to a call: nobody waits for it.
    if (command.name == L"Return")
        return;
    std::wstring failure;
    try {
        Services::ICommandGroup* group = FindCommandGroup();
        if (group != nullptr && group->ExecuteCommand(command.name, MovieCommand::SplitArguments(command.arguments)))
            return;
        FlashEventArgs args(command.name, command.arguments);
        MovieMessage.Fire(&args, true);
        // Failures are caught here because an exception leaving the thread's function would
        // terminate the program; the next message is handled as usual.
        return;
    } catch (const Exception& error) {
        failure = error.GetMessage();
    } catch (const std::exception& error) {
        failure = Helpers::FromUtf8(error.what());
    } catch (...) {
        failure = L"unknown exception";
    }
    LogError(L"The scene movie's message " + Helpers::LogQuoted(command.name) + L" failed: " + failure);
}

}  // namespace Sonvia::UI::Controls
