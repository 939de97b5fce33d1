#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// How one connection waits for the locks of others (its SQLite busy
// handler). A statement waits up to the time-out, but waits that follow one
// another share it: after a wait gave up, the next one gets only the time
// that has passed since without waiting (at most the time-out), until a wait
// gets its lock. A series of statements against a file another program
// holds locked thus waits about one time-out in all, not one each.
//
// A budget replaces that for a while: every wait comes out of it, nothing
// gives it back, and a statement that gives up on a lock fails with the
// budget's message, which says what the lock means.
//
// Belongs to the connection's thread, as the connection does.
class SQLiteBusyWaits
{
public:
    void setTimeout(int milliseconds) { m_timeout = std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds); }
    int timeout() const { return static_cast<int>(m_timeout.count()); }

    void setBudget(int milliseconds, std::string heldMessage);
    void endBudget();
    // A wait gave up since the budget was set.
    bool budgetRanOut() const { return m_ranOut; }
    // What a lock given up on means; empty outside a budget.
    const std::string& heldMessage() const { return m_heldMessage; }

    // The busy handler (sqlite3_busy_handler) with this object as its
    // argument: nonzero to try the lock again.
    static int onBusy(void* waits, int count);

    // The times a connection of this process found a lock held, all of
    // them so far, and this one's: a writer that holds the lock in steps
    // leaves a turn only when another waited.
    static std::uint64_t processTries() { return s_processTries.load(std::memory_order_relaxed); }
    std::uint64_t tries() const { return m_tries; }

private:
    using Clock = std::chrono::steady_clock;

    bool wait(int count);
    void giveUp(Clock::time_point now);

    std::chrono::milliseconds m_timeout{60000};
    bool m_inBudget = false;
    Clock::duration m_budgetLeft{};
    bool m_ranOut = false;
    std::string m_heldMessage;
    // The wait under way ends at this time at the latest.
    Clock::time_point m_deadline{};
    bool m_lastGaveUp = false;
    Clock::time_point m_gaveUpAt{};
    std::uint64_t m_tries = 0;
    static std::atomic<std::uint64_t> s_processTries;
};
