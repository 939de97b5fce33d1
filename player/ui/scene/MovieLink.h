#pragma once

#include "events/SnEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Services {
class ICommandGroup;
}

namespace Sonvia::UI::Controls {

// The local link between the program and the scene movie: a TCP server on
// 127.0.0.1 that serves one movie connection at a time, on a thread of its
// own. Messages are UTF-8 text ending in one NUL byte, both ways.
//
// Out: Send writes at once while a movie is connected and queues otherwise;
// the queue goes out first, in order, when the next movie connects. The
// queue holds the newest QueueLimit messages (older ones are dropped, with one
// log line per run of drops). With a greeting, each new connection first gets
// the greeting's messages (the scene as it is now), and calls sent with
// SendState are kept in that state instead of the queue, so a late movie
// misses none of them however many calls came before it.
//
// In: every NUL-terminated message is dispatched in order, on the link thread.
// "Return,..." (the answer to a call) is consumed. Others are offered to the
// engine's command group ("ae") with their arguments split at commas; what it
// does not take is raised as MovieMessage (FlashEventArgs) for delivery on
// the GUI thread while the link thread waits. A failure while handling one
// message is logged and the link goes on. A message over LargestMessage bytes
// closes that connection. Connections from processes of other users are
// refused.
//
// Start, Close, Stop and the destructor belong to the GUI thread; Send may be
// called from any thread.
class MovieLink {
public:
    using CommandGroupSource = std::function<Services::ICommandGroup*()>;

    static constexpr int ProgramPort = 8890;
    static constexpr size_t QueueLimit = 4096;
    static constexpr size_t LargestMessage = 1024 * 1024;
    static constexpr size_t ReceiveSize = 16384;
    // A movie that reads nothing for this long loses its connection rather
    // than hold the caller forever.
    static constexpr int SendTimeoutSeconds = 10;

    // port: the loopback port to serve (0: one the system chooses, see
    // GetPort). commandGroup: where engine commands go, asked afresh for each
    // message; by default the core's command service's group "ae".
    explicit MovieLink(int port, CommandGroupSource commandGroup = CommandGroupSource());
    // Stop() without a pending-call runner.
    ~MovieLink();
    MovieLink(const MovieLink&) = delete;
    MovieLink& operator=(const MovieLink&) = delete;

    // Listens and starts the link thread unless it runs already. A port that
    // another program holds gives way to a free one the system chooses (see
    // GetPort). False when no port can be served (logged once per link);
    // calls keep queueing.
    bool Start();
    // The port listened on; 0 while not listening.
    int GetPort() const;
    // No new movie connection is served: the link thread ends after the
    // current one, whose messages are still handled.
    void Close();
    // Ends the link now: no further message is handled, the sockets are shut
    // down and the thread is joined. While waiting, runPending runs the GUI
    // thread's pending marshalled calls (Stop runs on the GUI thread, and the
    // link thread may be waiting for one of them); without it the caller must
    // make sure nothing the link waits for needs this thread.
    void Stop(const std::function<void()>& runPending = std::function<void()>());

    void Send(const std::wstring& message);
    // The same from UTF-8 text; a NUL inside is left out (it would end the message).
    void SendUtf8(std::string message);

    // What a new movie connection gets before the queued messages; asked on
    // the link thread under the link's lock. Set it before Start.
    using Greeting = std::function<std::vector<std::string>()>;
    void SetGreeting(Greeting greeting);
    // A message that sets part of the state the greeting gives: `keep` puts
    // it there under the link's lock (so a movie that connects meanwhile gets
    // it either in its greeting or on the wire, never twice), then it is
    // written while a movie is connected and not queued otherwise. Without a
    // greeting it is sent as SendUtf8 sends.
    void SendState(std::string message, const std::function<void()>& keep);

    bool IsConnected() const;
    // Waits until a movie is connected (or not), at most `limit`.
    bool WaitForConnection(bool connected, std::chrono::milliseconds limit) const;
    size_t GetQueuedCount() const;

    // FlashEventArgs; fired marshalled from the link thread.
    SnEvent MovieMessage;

private:
    bool Listen();
    static int ListenOn(int port, std::wstring& failure, int& code);
    void Entry();
    void Serve(int connection);
    void Dispatch(const std::string& message);
    Services::ICommandGroup* FindCommandGroup();
    // Under mLock.
    bool Write(int connection, const std::string& bytes);
    static void Frame(std::string& message);
    void DropConnection();

    const int mPort;
    CommandGroupSource mCommandGroup;

    mutable std::mutex mLock;
    mutable std::condition_variable mChanged;
    int mListener = -1;
    int mBoundPort = 0;
    int mConnection = -1;
    std::deque<std::string> mQueue;
    Greeting mGreeting;
    bool mDropping = false;
    bool mListenFailureLogged = false;
    bool mRunning = false;

    std::atomic<bool> mClosing{false};
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

}  // namespace Sonvia::UI::Controls
