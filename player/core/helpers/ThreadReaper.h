#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Helpers {

// The one place where the program's workers are joined once let go. A worker
// whose work may wait on the network or on a long read is never waited for
// where the window would wait with it: its owner sets its stop flag and
// hands the thread over (WorkerThread), and the reaper, a thread of its own
// that lives as long as the process, joins it once its work has returned.
// Before the process ends the program waits here, a bounded time, for every
// worker still at its work.
class ThreadReaper {
public:
    // One worker's work as the reaper follows it, from its start to its end.
    class Ticket;

    // A work starts; `name` says what it is should it not end in time.
    static std::shared_ptr<Ticket> Begin(std::wstring name);
    // The work has returned: the last act of its thread.
    static void End(Ticket& ticket);
    static bool HasEnded(const Ticket& ticket);

    // Joins the thread once its work has returned; returns at once.
    static void Adopt(std::thread thread, std::shared_ptr<Ticket> ticket);

    // Waits until every work begun has returned and every thread handed over
    // is joined, at most `limit`: the names of the works still running, in
    // the order they began (none once all have ended).
    static std::vector<std::wstring> WaitForAll(std::chrono::milliseconds limit);
};

}  // namespace Sonvia::Helpers
