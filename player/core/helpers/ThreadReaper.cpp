#include "helpers/ThreadReaper.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>

namespace Sonvia::Helpers {

class ThreadReaper::Ticket {
public:
    explicit Ticket(std::wstring name) : mName(std::move(name)) {}

    const std::wstring mName;
    // Under the reaper's lock.
    bool mEnded = false;
};

namespace {

struct Handed {
    std::thread thread;
    std::shared_ptr<ThreadReaper::Ticket> ticket;
};

struct Reaper {
    std::mutex lock;
    // A work ended, a thread came, a join is over.
    std::condition_variable changed;
    // Begun and not ended, in the order they began.
    std::list<std::shared_ptr<ThreadReaper::Ticket>> working;
    std::list<Handed> handed;
    // Taken out of `handed` and being joined.
    int joining = 0;
    bool running = false;
};

Reaper* gReaper = nullptr;

Reaper& TheReaper()
{
    // Never destroyed: a thread still at its work when the process ends must
    // not meet a reaper that is gone. A forked child starts with a reaper of
    // its own, as none of the parent's threads went with it.
    static const bool made = [] {
        gReaper = new Reaper();
        pthread_atfork(nullptr, nullptr, [] { gReaper = new Reaper(); });
        return true;
    }();
    (void)made;
    return *gReaper;
}

void Reap(Reaper& reaper)
{
    std::unique_lock<std::mutex> guard(reaper.lock);
    for (;;) {
        const auto ended = [&reaper] {
            return std::any_of(reaper.handed.begin(), reaper.handed.end(),
                               [](const Handed& entry) { return entry.ticket->mEnded; });
        };
        reaper.changed.wait(guard, ended);
        std::vector<std::thread> ready;
        for (auto entry = reaper.handed.begin(); entry != reaper.handed.end();) {
            if (entry->ticket->mEnded) {
                ready.push_back(std::move(entry->thread));
                entry = reaper.handed.erase(entry);
            } else {
                ++entry;
            }
        }
        reaper.joining += static_cast<int>(ready.size());
        guard.unlock();
        for (std::thread& thread : ready)
            thread.join();
        guard.lock();
        reaper.joining -= static_cast<int>(ready.size());
        reaper.changed.notify_all();
    }
}

}  // namespace

std::shared_ptr<ThreadReaper::Ticket> ThreadReaper::Begin(std::wstring name)
{
    auto ticket = std::make_shared<Ticket>(std::move(name));
    Reaper& reaper = TheReaper();
    std::lock_guard<std::mutex> guard(reaper.lock);
    reaper.working.push_back(ticket);
    return ticket;
}

void ThreadReaper::End(Ticket& ticket)
{
    Reaper& reaper = TheReaper();
    {
        std::lock_guard<std::mutex> guard(reaper.lock);
        ticket.mEnded = true;
        reaper.working.remove_if([&ticket](const std::shared_ptr<Ticket>& entry) { return entry.get() == &ticket; });
    }
    reaper.changed.notify_all();
}

bool ThreadReaper::HasEnded(const Ticket& ticket)
{
    Reaper& reaper = TheReaper();
    std::lock_guard<std::mutex> guard(reaper.lock);
    return ticket.mEnded;
}

void ThreadReaper::Adopt(std::thread thread, std::shared_ptr<Ticket> ticket)
{
    if (!thread.joinable())
        return;
    Reaper& reaper = TheReaper();
    {
        std::lock_guard<std::mutex> guard(reaper.lock);
        reaper.handed.push_back({std::move(thread), std::move(ticket)});
        if (!reaper.running) {
            reaper.running = true;
            std::thread([&reaper] { Reap(reaper); }).detach();
        }
    }
    reaper.changed.notify_all();
}

std::vector<std::wstring> ThreadReaper::WaitForAll(std::chrono::milliseconds limit)
{
    Reaper& reaper = TheReaper();
    std::unique_lock<std::mutex> guard(reaper.lock);
    reaper.changed.wait_for(guard, limit, [&reaper] {
        return reaper.working.empty() && reaper.handed.empty() && reaper.joining == 0;
    });
    std::vector<std::wstring> names;
    for (const std::shared_ptr<Ticket>& ticket : reaper.working)
        names.push_back(ticket->mName);
    return names;
}

}  // namespace Sonvia::Helpers
