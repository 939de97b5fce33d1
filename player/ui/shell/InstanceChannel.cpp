/*
 * Runs the player's side of the request exchange and holds the request format. Serve starts one
 * accepting thread, Entry, which gives each connection its own thread running Answer. Answer reads
 * the request, waits for Open if need be, takes a turn, writes READY and passes the outcome to
 * Deliver, which calls the receiver in turn order. Two pipes serve as lasting signals: a byte in
 * mWake tells every thread to end, one in mOpened that requests are taken. Stop joins all threads
 * before it closes what they use.
 */
#include "InstanceChannel.h"

#include "LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::UI {
namespace {

using namespace LocalSocket;

// The digits of an argument count no request can exceed.
constexpr size_t kLongestCount = 7;

// A text shorter than `start` simply compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

InstanceChannel::InstanceChannel(std::chrono::milliseconds exchangeTimeout) : mTimeout(exchangeTimeout) {}

InstanceChannel::~InstanceChannel()
{
    Stop();
}

// For the arguments "a" and "bc" the result is the 13-character greeting, "2", "a" and "bc", each
// with its NUL: 14 + 2 + 2 + 3 = 21 bytes.
std::string InstanceChannel::BuildRequest(const std::vector<std::string>& arguments)
{
    std::string bytes(Greeting);
    bytes.push_back('\0');
    bytes += std::to_string(arguments.size());
    bytes.push_back('\0');
    for (const std::string& argument : arguments) {
        // A NUL would split the argument in two.
        bytes.append(argument.c_str());
        bytes.push_back('\0');
    }
    return bytes;
}

// Starts over from the first byte on each call, so the caller just appends what arrives and asks
// again. `arguments` is left empty unless the result is Complete.
InstanceChannel::Parsed InstanceChannel::ParseRequest(const std::string& bytes, std::vector<std::string>& arguments)
{
    arguments.clear();
    // The NUL is part of the comparison, so a longer greeting that merely begins with this one is
    // Bad.
    const std::string greeting(Greeting, std::strlen(Greeting) + 1);
    if (bytes.size() < greeting.size())
        return StartsWith(greeting, bytes) ? Parsed::Incomplete : Parsed::Bad;
    if (!StartsWith(bytes, greeting))
        return Parsed::Bad;
    size_t start = greeting.size();
    const size_t countEnd = bytes.find('\0', start);
    const size_t digits = (countEnd == std::string::npos ? bytes.size() : countEnd) - start;
    // Checked even before the count's NUL has arrived, so "12x" is Bad at once instead of waiting
    // for more. Seven digits at most also keep stoul within range.
    if (digits > kLongestCount ||
        !std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                     bytes.begin() + static_cast<std::ptrdiff_t>(start + digits), [](char c) { return c >= '0' && c <= '9'; }))
        return Parsed::Bad;
    if (countEnd == std::string::npos)
        return Parsed::Incomplete;
    // An empty count may still be growing until its NUL is there; after that it is Bad, and stoul
    // would throw on it.
    if (digits == 0)
        return Parsed::Bad;
    const size_t count = std::stoul(bytes.substr(start, digits));
    start = countEnd + 1;
    while (arguments.size() < count) {
        const size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            arguments.clear();
            return Parsed::Incomplete;
        }
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    // Bytes beyond the announced arguments spoil the request. A count of 0 with nothing after it
    // is Complete.
    if (start != bytes.size()) {
        arguments.clear();
        return Parsed::Bad;
    }
    return Parsed::Complete;
}

bool InstanceChannel::Serve(const std::string& path, Receiver receiver, std::string& error, Note note)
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
    // If only the second pipe fails, the first is already open; the -1 entries tell the cleanup
    // which ends exist.
    if (pipe2(mWake, O_CLOEXEC) != 0 || pipe2(mOpened, O_CLOEXEC) != 0) {
        error = ErrorText("pipe", errno);
        close(listener);
        unlink(path.c_str());
        for (int* ends : {mWake, mOpened}) {
            for (int i = 0; i < 2; ++i) {
                if (ends[i] >= 0)
                    close(ends[i]);
                ends[i] = -1;
            }
        }
        return false;
    }
    mListener = listener;
    mPath = path;
    mReceiver = std::move(receiver);
    mNote = std::move(note);
    {
        std::lock_guard<std::mutex> guard(mTakingLock);
        mTaking = nullptr;
    }
    mStopping = false;
    // Started last, because Entry uses the listener, the pipes and the note without a lock.
    mThread = std::thread([this] { Entry(); });
    return true;
}

// The condition is stored before the byte is written, so a connection thread woken by the pipe
// already finds it in IsTaking.
void InstanceChannel::Open(Taking taking)
{
    if (mListener < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(mTakingLock);
        mTaking = std::move(taking);
    }
    const char byte = 1;
    while (write(mOpened[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

// The accepting thread is joined first, since it alone adds to mConnections while running; the
// descriptors are closed only when no thread can still poll them. Must not be called from the
// receiver, the note or the taking condition: they run on threads joined here. A second call
// returns at once.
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
    for (const auto& connection : mConnections)
        connection->thread.join();
    mConnections.clear();
    close(mListener);
    mListener = -1;
    for (int* ends : {mWake, mOpened}) {
        for (int i = 0; i < 2; ++i) {
            close(ends[i]);
            ends[i] = -1;
        }
    }
    unlink(mPath.c_str());
    mPath.clear();
}

// Called from several threads without a lock, so the note has to bear concurrent calls.
void InstanceChannel::Tell(const std::string& text) const
{
    if (mNote)
        mNote(text);
}

// The condition runs with mTakingLock held, so it must not call Open, which would lock it again.
bool InstanceChannel::IsTaking()
{
    std::lock_guard<std::mutex> guard(mTakingLock);
    return !mTaking || mTaking();
}

void InstanceChannel::Entry()
{
    // A crowd's senders ask again every few milliseconds: its first turned
    // away is told at once, then at most a note a second, and the rest once
    // there is room.
    size_t untold = 0;
    Clock::time_point nextNote;
    const auto tellTurnedAway = [&](Clock::time_point now) {
        Tell("Too many later starts at once: " + std::to_string(untold) + " asked to try again");
        untold = 0;
        nextNote = now + std::chrono::seconds(1);
    };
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
        const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        // Finished threads are joined before the limit is tested, so they do not count towards
        // MostConnections.
        for (auto it = mConnections.begin(); it != mConnections.end();) {
            if ((*it)->done) {
                (*it)->thread.join();
                it = mConnections.erase(it);
            } else {
                ++it;
            }
        }
        if (mConnections.size() >= MostConnections) {
            // What the sender wrote already is read first, so that the close
            // is mostly a plain end rather than a reset: senders of earlier
            // builds try again only on the end.
            char unread[4096];
            size_t drained = 0;
            for (ssize_t got = 0; drained < LargestRequest &&
                                  (got = recv(connection, unread, sizeof unread, MSG_DONTWAIT)) > 0;)
                drained += static_cast<size_t>(got);
            close(connection);
            ++mTurnedAway;
            ++untold;
            const Clock::time_point now = Clock::now();
            // With refusals at 0, 0.2, 0.5 and 1.1 seconds and none served between, the first is
            // noted as 1, the next two are only counted, and the last is noted as 3.
            if (now >= nextNote)
                tellTurnedAway(now);
            continue;
        }
        if (untold > 0)
            tellTurnedAway(Clock::now());
        auto served = std::make_unique<Connection>();
        Connection* own = served.get();
        own->thread = std::thread([this, connection, own] {
            Answer(connection);
            close(connection);
            own->done = true;
        });
        mConnections.push_back(std::move(served));
    }
}

// Uses the longer of the two time-outs: an exchange time-out of 10 seconds still waits 60. The
// sender has nothing to write before READY, so a readable connection means it has gone. A wake by
// Stop returns false without a note.
bool InstanceChannel::WaitUntilOpen(int connection)
{
    ++mWaiting;
    const auto deadline = Clock::now() + std::max(mTimeout, std::chrono::milliseconds(std::chrono::seconds(StartUpTimeoutSeconds)));
    pollfd waits[3] = {{mWake[0], POLLIN, 0}, {mOpened[0], POLLIN, 0}, {connection, POLLIN, 0}};
    const int which = WaitForAny(waits, 3, deadline);
    --mWaiting;
    if (which == 1)
        return true;
    if (which == 2)
        Tell("A later start gave up its request before this player took it");
    else if (which < 0)
        Tell("A later start's request waited too long for this player to start");
    return false;
}

void InstanceChannel::Answer(int connection)
{
    if (!PeerIsThisUser(connection))
        return;
    // One deadline for the whole request, not for each piece, so a sender that trickles bytes
    // cannot stretch it.
    auto deadline = Clock::now() + mTimeout;
    std::string bytes;
    std::vector<std::string> arguments;
    for (;;) {
        const Parsed parsed = ParseRequest(bytes, arguments);
        if (parsed == Parsed::Complete)
            break;
        if (parsed == Parsed::Bad || bytes.size() > LargestRequest)
            return;
        pollfd waits[2] = {{mWake[0], POLLIN, 0}, {connection, POLLIN, 0}};
        if (WaitForAny(waits, 2, deadline) != 1 || ReceiveSome(connection, bytes) != Received::Some)
            return;
    }

    const std::string gaveUp = "A later start gave up its request before this player took it";
    pollfd opened = {mOpened[0], POLLIN, 0};
    if (poll(&opened, 1, 0) != 1) {
        if (!WriteAll(connection, WaitAnswer, mWake[0], deadline)) {
            Tell(gaveUp);
            return;
        }
        if (!WaitUntilOpen(connection))
            return;
    }
    if (!IsTaking()) {
        Tell("A later start's request came while this player closes; it was not taken");
        return;
    }
    // Taken before "READY" is written: a sender told later takes a later turn.
    uint64_t turn = 0;
    {
        std::lock_guard<std::mutex> guard(mOrderLock);
        turn = mNextTurn++;
        mConfirming.emplace(turn, connection);
    }
    // A fresh deadline, as waiting for Open may have used up the first.
    deadline = Clock::now() + mTimeout;
    if (!WriteAll(connection, ReadyAnswer, mWake[0], deadline)) {
        Tell(gaveUp);
        // Once a turn is entered in mConfirming, each way out has to pass through Deliver; a turn
        // left behind would have later ones poll a closed socket.
        Deliver(turn, false, {});
        return;
    }

    pollfd waits[2] = {{mWake[0], POLLIN, 0}, {connection, POLLIN, 0}};
    // The result does not matter: on a confirmation, a time-out or a stop alike, what has arrived
    // by the shutdown decides.
    WaitForAny(waits, 2, deadline);
    // From here a "GO" the sender writes fails there; one written before is read below.
    shutdown(connection, SHUT_RD);
    std::string answer;
    while (answer.size() < std::strlen(Confirmation) && ReceiveSome(connection, answer) == Received::Some) {
        pollfd more = {connection, POLLIN, 0};
        if (poll(&more, 1, 0) != 1)
            break;
    }
    if (answer != Confirmation)
        Tell(gaveUp);
    Deliver(turn, answer == Confirmation, std::move(arguments));
}

// If turn 5 confirms while turn 4's socket has an unread GO, 5 waits until 4 is erased; if that
// socket is silent, 5 goes first. The receiver runs under mOrderLock, so requests are delivered
// one at a time, and a slow receiver also holds up connections about to take a turn.
void InstanceChannel::Deliver(uint64_t turn, bool confirmed, std::vector<std::string> arguments)
{
    std::unique_lock<std::mutex> lock(mOrderLock);
    if (confirmed) {
        // An earlier sender whose socket has something to read has confirmed
        // (or given up) already: its thread is settling it, so wait for it.
        // One whose socket is silent has not confirmed yet and goes after.
        mOrderChanged.wait(lock, [&] {
            for (auto it = mConfirming.begin(); it != mConfirming.end() && it->first < turn; ++it) {
                pollfd waiting = {it->second, POLLIN, 0};
                if (poll(&waiting, 1, 0) != 0)
                    return false;
            }
            return true;
        });
        if (mReceiver)
            mReceiver(std::move(arguments));
    }
    // Done for dropped requests too, and before the caller closes the socket, so the sockets
    // polled above are still open.
    mConfirming.erase(turn);
    mOrderChanged.notify_all();
}

}  // namespace Sonvia::UI
