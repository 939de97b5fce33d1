#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace Sonvia::Net {

// Whether the online service can be reached, as the last check found it.
// The check (Reachability) waits on the network for seconds, so the GUI
// thread never makes it: it reads the answer kept here. While the program's
// services hold it (Start to Stop) a thread of its own keeps the answer
// current: a check at once, another when an answer older than FreshSeconds
// (or none) is read, and one every RecheckSeconds while the service cannot be
// reached, so that what waits for the service hears when it is back. A check
// on any other thread (CheckNow) is made there and its answer kept too.
//
// An answer belongs to the service's domain and "HomeUrl" it was found for:
// once the settings name another, the answer is Unknown again.
class ServiceReachability {
public:
    enum class State { Unknown, Reachable, Unreachable };
    // The check made: true when the service can be reached; ends early once
    // the flag (which may be null) is set.
    using Check = std::function<bool(const std::atomic<bool>* abort)>;
    using Listener = std::function<void(State)>;

    static constexpr int FreshSeconds = 30;
    static constexpr int RecheckSeconds = 30;

    // The program's services hold the checking thread: the first Start
    // starts it; the Stop of the last holder tells the check under way and
    // the thread to end, without waiting for them (the thread is let go:
    // Helpers::WorkerThread), and forgets the answer.
    static void Start();
    static void Stop();

    // The last answer; never waits. An answer missing or older than
    // FreshSeconds asks the thread for a check (none while nothing holds it).
    static State Known();
    // Checks on this thread (not the GUI thread: it waits on the network)
    // and keeps the answer, unless the flag was set meanwhile.
    static bool CheckNow(const std::atomic<bool>* abort);
    // A worker's question: while the thread runs, the answer it finds (a
    // fresh one at once, else the check it is asked for), waited for on
    // this thread until it is in, the flag is set (false) or the thread
    // stops (false); a second check of the worker's own would be one more
    // name lookup for a close to wait for. Without the thread, CheckNow.
    static bool Await(const std::atomic<bool>* abort);

    // Listeners hear each answer that differs from the one before (Unknown
    // included), on the thread that made the check; they must not wait for
    // the GUI thread nor add or remove listeners. RemoveListener waits for a
    // call to that listener under way.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Tests: the check made in place of Reachability's (null restores it;
    // either way the answer is forgotten, an answer of the check before is
    // not kept, and a running thread checks again), and other periods (zero
    // restores the default).
    static void SetCheck(Check check);
    static void SetPeriods(std::chrono::nanoseconds fresh, std::chrono::nanoseconds recheck);
    // Tests: how many threads wait in Await for the thread's answer.
    static int Awaiting();
};

}  // namespace Sonvia::Net
