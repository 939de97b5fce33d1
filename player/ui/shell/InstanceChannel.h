#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::UI {

// How a second start of the program hands its arguments to the one that
// runs: a Unix socket in the user's private runtime folder. The running
// player serves every connection on a thread of its own, each with its own
// deadline, so that a client that stays silent keeps nobody else waiting.
//
// A request is carried out exactly when its sender reports success:
//   sender:   "SONVIA-OPEN 2", the number of arguments, then each argument,
//             each piece as UTF-8 text followed by one NUL byte
//   player:   "WAIT\n" while it is still starting (the sender waits longer),
//             then "READY\n" once it takes requests; it closes the
//             connection instead when it is closing or gives up
//   sender:   "GO\n", only while it still waits; it reports success once
//             that is written, and gives up by closing without it
//   player:   carries the request out on "GO\n"; on the end of the
//             connection, or at its own deadline, the request is dropped.
//             At its deadline it shuts its reading side first, so that a
//             "GO\n" either arrived before (and is carried out) or fails
//             at the sender (which then reports failure). A request whose
//             sender confirmed it before another's is carried out first.
// Connections from processes of other users are refused, both ways.
class InstanceChannel {
public:
    // The arguments of a request its sender confirmed; on a connection's thread.
    using Receiver = std::function<void(std::vector<std::string> arguments)>;
    // Whether a request is taken now (false while the player is closing).
    using Taking = std::function<bool()>;
    // A line for the log about a request that was not carried out.
    using Note = std::function<void(const std::string& text)>;

    static constexpr size_t LargestRequest = 1024 * 1024;
    static constexpr int ExchangeTimeoutSeconds = 10;
    // How long a request waits for a player that is still starting.
    static constexpr int StartUpTimeoutSeconds = 60;
    // Connections served at once; a further one is closed at once, and its
    // sender tries again.
    static constexpr size_t MostConnections = 32;

    explicit InstanceChannel(std::chrono::milliseconds exchangeTimeout = std::chrono::seconds(ExchangeTimeoutSeconds));
    // Stop().
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Listens on a socket file at `path` (mode 0600), replacing a file a
    // crashed run left there. Requests wait until Open; each confirmed one
    // goes to `receiver`. False with the reason in `error` when it cannot.
    bool Serve(const std::string& path, Receiver receiver, std::string& error, Note note = nullptr);
    // Requests are taken from now on while `taking` holds (always when null).
    void Open(Taking taking = nullptr);
    // Ends every thread (requests not yet confirmed are dropped) and removes the socket file.
    void Stop();
    bool IsServing() const { return mListener >= 0; }
    // Requests that wait for Open.
    size_t WaitingRequests() const { return mWaiting; }
    // Connections closed at once because MostConnections were served.
    size_t TurnedAway() const { return mTurnedAway; }

    enum class Sent {
        Delivered,      // the player will carry the request out
        NobodyListens,  // no socket, or nobody accepts on it
        Refused,        // the player closed the connection before it took the request: try again
        Failed,         // see the error; the request is not carried out
        Stopped         // the stop descriptor became readable; the request is not carried out
    };
    struct SendOptions {
        // Readable: give up at once (-1: none).
        int stop = -1;
        std::chrono::milliseconds timeout = std::chrono::seconds(ExchangeTimeoutSeconds);
        std::chrono::milliseconds startUpTimeout = std::chrono::seconds(StartUpTimeoutSeconds);
        // When the sender began to hand its request over (unset: at the
        // call), so that its attempts share one deadline.
        std::chrono::steady_clock::time_point begun;
        // Called once when the player has not taken the request within a second.
        std::function<void()> onWaiting;
    };
    // One request to the player listening at `path`, within the time-outs
    // from `begun` (the first attempt to connect) to the player's "READY\n".
    // A player that closes the connection before its first answer (also
    // with a reset) has taken nothing: Refused.
    static Sent Send(const std::string& path, const std::vector<std::string>& arguments, const SendOptions& options,
                     std::string& error);
    static Sent Send(const std::string& path, const std::vector<std::string>& arguments, std::string& error)
    {
        return Send(path, arguments, SendOptions(), error);
    }

    enum class Parsed { Incomplete, Complete, Bad };
    // The arguments of a request once `bytes` hold exactly one.
    static Parsed ParseRequest(const std::string& bytes, std::vector<std::string>& arguments);
    static std::string BuildRequest(const std::vector<std::string>& arguments);

private:
    // The texts of the exchange.
    static constexpr const char* Greeting = "SONVIA-OPEN 2";
    static constexpr const char* WaitAnswer = "WAIT\n";
    static constexpr const char* ReadyAnswer = "READY\n";
    static constexpr const char* Confirmation = "GO\n";

    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void Entry();
    void Answer(int connection);
    bool WaitUntilOpen(int connection);
    // Hands a request to the receiver after every earlier one whose
    // confirmation has already arrived; `turn` is the connection's place.
    void Deliver(uint64_t turn, bool confirmed, std::vector<std::string> arguments);
    bool IsTaking();
    void Tell(const std::string& text) const;

    const std::chrono::milliseconds mTimeout;
    int mListener = -1;
    // Written by Stop to wake every thread; never read, so it stays readable.
    int mWake[2] = {-1, -1};
    // Written once by Open; never read.
    int mOpened[2] = {-1, -1};
    std::string mPath;
    Receiver mReceiver;
    Note mNote;
    std::mutex mTakingLock;
    Taking mTaking;
    std::atomic<bool> mStopping{false};
    std::atomic<size_t> mWaiting{0};
    std::atomic<size_t> mTurnedAway{0};
    std::thread mThread;
    // Connections told "READY\n" and not yet settled, by the order they were
    // told: their place and their socket.
    std::mutex mOrderLock;
    std::condition_variable mOrderChanged;
    std::map<uint64_t, int> mConfirming;
    uint64_t mNextTurn = 0;
    // The accepting thread's own; Stop joins them after it.
    std::list<std::unique_ptr<Connection>> mConnections;
};

}  // namespace Sonvia::UI
