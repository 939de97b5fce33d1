#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::UI {

// How a second start of the program hands its arguments to the one that
// runs: a Unix socket in the user's private runtime folder. The running
// player serves it on a thread of its own; a later start connects, sends
// its arguments and waits for the answer "OK" (sent once the arguments are
// handed on, whatever the player is busy with).
//
// Request: "SONVIA-OPEN 1", then each argument, each as UTF-8 text followed
// by one NUL byte; the sender then shuts its side down. Connections from
// processes of other users are refused, both ways.
class InstanceChannel {
public:
    using Receiver = std::function<void(std::vector<std::string> arguments)>;

    static constexpr size_t LargestRequest = 1024 * 1024;
    static constexpr int ExchangeTimeoutSeconds = 10;

    InstanceChannel() = default;
    // Stop().
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Listens on a socket file at `path` (mode 0600), replacing a file a
    // crashed run left there, and hands every request to `receiver` on the
    // channel's thread. False with the reason in `error` when it cannot.
    bool Serve(const std::string& path, Receiver receiver, std::string& error);
    // Ends the thread and removes the socket file.
    void Stop();
    bool IsServing() const { return mListener >= 0; }

    enum class Sent { Delivered, NobodyListens, Failed };
    // One request to the player listening at `path`.
    static Sent Send(const std::string& path, const std::vector<std::string>& arguments, std::string& error);

    // The arguments of a request, or false when it is not one.
    static bool ParseRequest(const std::string& bytes, std::vector<std::string>& arguments);
    static std::string BuildRequest(const std::vector<std::string>& arguments);

private:
    void Entry();
    void Answer(int connection);

    int mListener = -1;
    // Written by Stop to wake the thread.
    int mWake[2] = {-1, -1};
    std::string mPath;
    Receiver mReceiver;
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

}  // namespace Sonvia::UI
