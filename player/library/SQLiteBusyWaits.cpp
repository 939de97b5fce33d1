/*
 * Decides, each time SQLite finds a lock held, whether to sleep and try again or give up. The
 * first call of a wait fixes a deadline, and later calls sleep in growing steps that never pass
 * it. What one wait used up or left over limits the next.
 */
#include "SQLiteBusyWaits.h"

#include <algorithm>
#include <thread>

namespace
{

// SQLite's own steps between tries: short at first, for locks held a moment.
std::chrono::milliseconds Pause(int count)
{
    static const int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int last = sizeof steps / sizeof steps[0] - 1;
    return std::chrono::milliseconds(steps[std::min(count, last)]);
}

} // namespace

std::atomic<std::uint64_t> SQLiteBusyWaits::s_processTries{0};

void SQLiteBusyWaits::setBudget(int milliseconds, std::string heldMessage)
{
    m_inBudget = true;
    m_budgetLeft = std::chrono::milliseconds(std::max(milliseconds, 0));
    m_ranOut = false;
    m_heldMessage = std::move(heldMessage);
}

void SQLiteBusyWaits::endBudget()
{
    m_inBudget = false;
    m_ranOut = false;
    m_heldMessage.clear();
}

int SQLiteBusyWaits::onBusy(void* waits, int count)
{
    return static_cast<SQLiteBusyWaits*>(waits)->wait(count) ? 1 : 0;
}

bool SQLiteBusyWaits::wait(int count)
{
    ++m_tries;
    s_processTries.fetch_add(1, std::memory_order_relaxed);
    const Clock::time_point now = Clock::now();
    // SQLite counts from 0 for each new wait, so the deadline is set only here.
    if (count == 0)
    {
        Clock::duration allowed = m_timeout;
        // With a 60000 ms time-out, a wait that starts 200 ms after one gave up may last only 200
        // ms.
        if (m_inBudget)
            allowed = std::min(allowed, m_budgetLeft);
        else if (m_lastGaveUp)
            allowed = std::min(allowed, now - m_gaveUpAt);
        m_deadline = now + allowed;
        m_lastGaveUp = false;
    }
    if (now >= m_deadline)
    {
        giveUp(now);
        return false;
    }
    const Clock::duration pause = std::min<Clock::duration>(Pause(count), m_deadline - now);
    // The planned pause is charged, not the measured sleep, and the budget never drops below zero.
    if (m_inBudget)
        m_budgetLeft -= std::min(pause, m_budgetLeft);
    std::this_thread::sleep_for(pause);
    return true;
}

void SQLiteBusyWaits::giveUp(Clock::time_point now)
{
    m_lastGaveUp = true;
    m_gaveUpAt = now;
    m_ranOut = m_ranOut || m_inBudget;
}
