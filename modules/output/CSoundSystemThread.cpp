#include "CSoundSystemThread.h"

#include <condition_variable>
#include <deque>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Call {
    std::function<void()> work;
    bool returned = false;
};

struct SoundSystem {
    std::mutex lock;
    std::condition_variable called;
    // A call began or returned.
    std::condition_variable changed;
    std::deque<std::shared_ptr<Call>> calls;
    // The call under way, and since when.
    std::shared_ptr<Call> running;
    std::chrono::steady_clock::time_point runningSince;
    bool started = false;
    bool answering = true;
};

// Never destroyed: a call that never returns keeps its thread, and that
// thread this state, for as long as the process lives, its end included.
SoundSystem& Shared()
{
    static SoundSystem* const shared = new SoundSystem;
    return *shared;
}

void Serve(SoundSystem& system)
{
    std::unique_lock<std::mutex> hold(system.lock);
    for (;;) {
        system.called.wait(hold, [&] { return !system.calls.empty(); });
        const std::shared_ptr<Call> call = system.calls.front();
        system.calls.pop_front();
        system.running = call;
        system.runningSince = std::chrono::steady_clock::now();
        system.changed.notify_all();
        hold.unlock();
        call->work();
        hold.lock();
        call->returned = true;
        system.running.reset();
        system.changed.notify_all();
        // It came back too late: nothing more is asked of the sound system.
        if (!system.answering) {
            system.calls.clear();
            return;
        }
    }
}

// The thread runs this library's code for as long as it lives, which may be
// past the engine's unloading of the module: the library stays loaded.
void KeepThisLibraryLoaded()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Serve), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Each call has the time limit from its own start: one that waits behind
// another waits for as long as that one is within its own.
bool OverTime(SoundSystem& system)
{
    if (system.answering && system.running != nullptr &&
        std::chrono::steady_clock::now() - system.runningSince >= CSoundSystemThread::kTimeLimit)
        system.answering = false;
    return !system.answering;
}

// With the lock held: false when the sound system does not answer.
bool Queue(SoundSystem& system, const std::shared_ptr<Call>& call)
{
    if (OverTime(system))
        return false;
    if (!system.started) {
        KeepThisLibraryLoaded();
        std::thread(Serve, std::ref(system)).detach();
        system.started = true;
    }
    system.calls.push_back(call);
    system.called.notify_one();
    return true;
}

}  // namespace

bool CSoundSystemThread::Run(std::function<void()> work)
{
    SoundSystem& system = Shared();
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    std::unique_lock<std::mutex> hold(system.lock);
    if (!Queue(system, call))
        return false;
    while (!call->returned && !OverTime(system)) {
        if (system.running != nullptr)
            system.changed.wait_until(hold, system.runningSince + kTimeLimit);
        else
            system.changed.wait(hold);
    }
    return call->returned;
}

void CSoundSystemThread::Post(std::function<void()> work)
{
    SoundSystem& system = Shared();
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    std::lock_guard<std::mutex> hold(system.lock);
    Queue(system, call);
}

bool CSoundSystemThread::Answering()
{
    SoundSystem& system = Shared();
    std::lock_guard<std::mutex> hold(system.lock);
    return !OverTime(system);
}

std::wstring CSoundSystemThread::NotAnsweringText()
{
    return L"the sound system did not answer within " + std::to_wstring(kTimeLimit.count()) +
           L" seconds; only the Null device plays until the program starts again";
}
