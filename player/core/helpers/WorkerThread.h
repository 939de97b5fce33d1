#pragma once

#include "helpers/ThreadReaper.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Sonvia::Helpers {

// A thread for work that may wait on the network or on a long read. Its
// owner never waits for it on the GUI thread: it tells the work to stop
// (through a flag of the work's own) and lets the thread go, and the
// ThreadReaper joins it once the work has returned. The work may therefore
// outlive its owner: it holds what it uses itself and never touches the
// owner. Whatever the work throws is caught and logged.
class WorkerThread {
public:
    // name: what the work is, for the log.
    explicit WorkerThread(std::wstring name);
    // Lets the thread go.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `work` on a new thread; the one started before is let go.
    void Start(std::function<void()> work);
    // Hands the thread to the reaper; returns at once.
    void LetGo();
    // Waits for the thread. On the GUI thread only a thread whose work has
    // returned may be joined: waiting there for work that has not is a fault
    // of the caller (GuiThreadGuard), logged, or fatal in tests.
    void Join();

    // A thread was started and is neither let go nor joined.
    bool IsHeld() const { return mThread.joinable(); }
    // The work started last has not returned yet (let go or not).
    bool IsWorking() const;

private:
    const std::wstring mName;
    std::thread mThread;
    std::shared_ptr<ThreadReaper::Ticket> mTicket;
};

}  // namespace Sonvia::Helpers
