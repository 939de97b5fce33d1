#include "ServiceReachability.h"

#include "OnlineSettings.h"
#include "Reachability.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "helpers/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Sonvia::Net {
namespace {

using Clock = std::chrono::steady_clock;
using State = ServiceReachability::State;

struct Keeper {
    // Start and Stop, one at a time.
    std::mutex lifeLock;
    int holders = 0;
    // A check may wait on the network: Stop lets the thread go.
    Helpers::WorkerThread thread{L"service reachability"};
    std::shared_ptr<std::atomic<bool>> stop;

    std::mutex lock;
    std::condition_variable wake;
    State state = State::Unknown;
    // The settings the answer was found for.
    std::wstring key;
    Clock::time_point answered;
    bool running = false;
    bool wanted = false;
    bool checking = false;
    int awaiting = 0;
    ServiceReachability::Check check;
    // Counts the checks set: an answer of one set before is not kept.
    unsigned generation = 0;
    Clock::duration fresh = std::chrono::seconds(ServiceReachability::FreshSeconds);
    Clock::duration recheck = std::chrono::seconds(ServiceReachability::RecheckSeconds);

    std::mutex listenerLock;
    std::map<int, ServiceReachability::Listener> listeners;
    int lastListener = 0;
};

// Never destroyed: a thread still checking when the process ends must not
// meet a keeper that is gone.
Keeper& TheKeeper()
{
    static Keeper* keeper = new Keeper();
    return *keeper;
}

std::wstring SettingsKey()
{
    return OnlineSettings::Get(OnlineSettings::ServiceDomain) + L"\n" + OnlineSettings::Get(OnlineSettings::HomeUrl);
}

bool RunCheck(const std::atomic<bool>* abort, unsigned& generation)
{
    ServiceReachability::Check check;
    {
        std::lock_guard<std::mutex> guard(TheKeeper().lock);
        check = TheKeeper().check;
        generation = TheKeeper().generation;
    }
    return check ? check(abort) : Reachability::IsServiceReachable(abort);
}

void LogFailure(const std::wstring& what)
{
    Helpers::CoreLog::LogError(L"Service reachability: " + what);
}

void Tell(State state)
{
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> guard(keeper.listenerLock);
    for (auto& entry : keeper.listeners) {
        try {
            entry.second(state);
        } catch (const Exception& error) {
            LogFailure(error.GetMessage());
        } catch (const std::exception& error) {
            LogFailure(Helpers::FromUtf8(error.what()));
        }
    }
}

// stop: the flag of the thread that checked (null: no thread of the keeper's).
void Keep(bool reachable, const std::wstring& key, unsigned generation, const std::atomic<bool>* stop)
{
    Keeper& keeper = TheKeeper();
    const State state = reachable ? State::Reachable : State::Unreachable;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(keeper.lock);
        // A thread stopped meanwhile leaves the keeper to the next one.
        if (generation != keeper.generation || (stop != nullptr && stop->load()))
            return;
        changed = keeper.key != key || keeper.state != state;
        keeper.state = state;
        keeper.key = key;
        keeper.answered = Clock::now();
    }
    keeper.wake.notify_all();
    if (changed)
        Tell(state);
}

// Waits until a check is wanted or due; false once stopped.
bool AwaitCheck(Keeper& keeper, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> guard(keeper.lock);
    for (;;) {
        if (stop.load())
            return false;
        if (keeper.wanted)
            break;
        if (keeper.state == State::Unreachable) {
            const Clock::time_point due = keeper.answered + keeper.recheck;
            if (Clock::now() >= due)
                break;
            keeper.wake.wait_until(guard, due);
        } else {
            keeper.wake.wait(guard);
        }
    }
    keeper.wanted = false;
    keeper.checking = true;
    return true;
}

void Run(std::shared_ptr<std::atomic<bool>> stop)
{
    Keeper& keeper = TheKeeper();
    while (AwaitCheck(keeper, *stop)) {
        const std::wstring key = SettingsKey();
        bool reachable = false;
        unsigned generation = 0;
        try {
            reachable = RunCheck(stop.get(), generation);
        } catch (const Exception& error) {
            LogFailure(error.GetMessage());
        } catch (const std::exception& error) {
            LogFailure(Helpers::FromUtf8(error.what()));
        }
        {
            std::lock_guard<std::mutex> guard(keeper.lock);
            if (stop->load())
                return;
            keeper.checking = false;
        }
        Keep(reachable, key, generation, stop.get());
    }
}

struct Answer {
    State state = State::Unknown;
    bool fresh = false;
};

// The answer kept for these settings, under the keeper's lock. One missing or
// older than the freshness period asks the thread for a check (ask: the
// caller wakes it), unless one is under way or asked for already.
Answer Read(Keeper& keeper, const std::wstring& key, bool& ask)
{
    Answer answer;
    const bool current = keeper.state != State::Unknown && keeper.key == key;
    if (current)
        answer.state = keeper.state;
    answer.fresh = current && Clock::now() - keeper.answered <= keeper.fresh;
    if (!answer.fresh && keeper.running && !keeper.checking && !keeper.wanted) {
        keeper.wanted = true;
        ask = true;
    }
    return answer;
}

}  // namespace

void ServiceReachability::Start()
{
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> life(keeper.lifeLock);
    if (keeper.holders++ > 0)
        return;
    keeper.stop = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> guard(keeper.lock);
        keeper.running = true;
        keeper.wanted = true;
    }
    keeper.thread.Start([stop = keeper.stop] { Run(stop); });
}

void ServiceReachability::Stop()
{
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> life(keeper.lifeLock);
    if (keeper.holders == 0 || --keeper.holders > 0)
        return;
    {
        // Set under the lock: the thread cannot miss it between its test and its wait.
        std::lock_guard<std::mutex> guard(keeper.lock);
        keeper.stop->store(true);
        keeper.running = false;
    }
    keeper.wake.notify_all();
    // A check under way ends at its next look at the flag; nothing waits for it.
    keeper.thread.LetGo();
    std::lock_guard<std::mutex> guard(keeper.lock);
    keeper.state = State::Unknown;
    keeper.key.clear();
    keeper.wanted = false;
    keeper.checking = false;
}

ServiceReachability::State ServiceReachability::Known()
{
    Keeper& keeper = TheKeeper();
    const std::wstring key = SettingsKey();
    bool ask = false;
    State state = State::Unknown;
    {
        std::lock_guard<std::mutex> guard(keeper.lock);
        state = Read(keeper, key, ask).state;
    }
    if (ask)
        keeper.wake.notify_all();
    return state;
}

bool ServiceReachability::Await(const std::atomic<bool>* abort)
{
    Keeper& keeper = TheKeeper();
    const std::wstring key = SettingsKey();
    std::unique_lock<std::mutex> guard(keeper.lock);
    if (!keeper.running) {
        guard.unlock();
        return CheckNow(abort);
    }
    const Clock::time_point since = Clock::now();
    ++keeper.awaiting;
    struct Counted {
        int& count;
        ~Counted() { --count; }
    } counted{keeper.awaiting};
    for (;;) {
        bool ask = false;
        const Answer answer = Read(keeper, key, ask);
        if (ask)
            keeper.wake.notify_all();
        // An answer found since the question came is as good as a fresh one.
        if (answer.fresh || (answer.state != State::Unknown && keeper.answered >= since))
            return answer.state == State::Reachable;
        if (!keeper.running || (abort != nullptr && abort->load()))
            return false;
        // The flag is not told: it is looked at every few milliseconds.
        keeper.wake.wait_for(guard, std::chrono::milliseconds(20));
    }
}

bool ServiceReachability::CheckNow(const std::atomic<bool>* abort)
{
    const std::wstring key = SettingsKey();
    unsigned generation = 0;
    const bool reachable = RunCheck(abort, generation);
    if (abort == nullptr || !abort->load())
        Keep(reachable, key, generation, nullptr);
    return reachable;
}

int ServiceReachability::AddListener(Listener listener)
{
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> guard(keeper.listenerLock);
    const int id = ++keeper.lastListener;
    keeper.listeners[id] = std::move(listener);
    return id;
}

void ServiceReachability::RemoveListener(int id)
{
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> guard(keeper.listenerLock);
    keeper.listeners.erase(id);
}

void ServiceReachability::SetCheck(Check check)
{
    Keeper& keeper = TheKeeper();
    {
        std::lock_guard<std::mutex> guard(keeper.lock);
        keeper.check = std::move(check);
        ++keeper.generation;
        keeper.state = State::Unknown;
        keeper.key.clear();
        keeper.wanted = keeper.running;
    }
    keeper.wake.notify_all();
}

void ServiceReachability::SetPeriods(std::chrono::nanoseconds fresh, std::chrono::nanoseconds recheck)
{
    Keeper& keeper = TheKeeper();
    {
        std::lock_guard<std::mutex> guard(keeper.lock);
        keeper.fresh = fresh.count() > 0 ? std::chrono::duration_cast<Clock::duration>(fresh) : std::chrono::seconds(FreshSeconds);
        keeper.recheck = recheck.count() > 0 ? std::chrono::duration_cast<Clock::duration>(recheck) : std::chrono::seconds(RecheckSeconds);
    }
    keeper.wake.notify_all();
}

int ServiceReachability::Awaiting()
{
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> guard(keeper.lock);
    return keeper.awaiting;
}

}  // namespace Sonvia::Net
