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
    std::condition_variable returned;
    std::deque<std::shared_ptr<Call>> calls;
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
        hold.unlock();
        call->work();
        hold.lock();
        call->returned = true;
        system.returned.notify_all();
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

}  // namespace

bool CSoundSystemThread::Run(std::function<void()> work)
{
    SoundSystem& system = Shared();
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    std::unique_lock<std::mutex> hold(system.lock);
    if (!system.answering)
        return false;
    if (!system.started) {
        KeepThisLibraryLoaded();
        std::thread(Serve, std::ref(system)).detach();
        system.started = true;
    }
    system.calls.push_back(call);
    system.called.notify_one();
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    system.returned.wait_until(hold, deadline, [&] { return call->returned || !system.answering; });
    if (call->returned)
        return true;
    system.answering = false;
    return false;
}

bool CSoundSystemThread::Answering()
{
    SoundSystem& system = Shared();
    std::lock_guard<std::mutex> hold(system.lock);
    return system.answering;
}

std::wstring CSoundSystemThread::NotAnsweringText()
{
    return L"the sound system did not answer within " + std::to_wstring(kTimeLimit.count()) +
           L" seconds; only the Null device plays until the program starts again";
}
