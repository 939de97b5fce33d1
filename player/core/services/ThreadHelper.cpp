#include "services/ThreadHelper.h"

#include "helpers/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

// Background work yields to everything else: nice 10 (the toolkit's
// priority 10 of 100) above the nice value the program was started with
// (its main thread's, whose task id is the process id), so that it still
// yields under `nice`.
constexpr int kWorkerNice = 10;

int WorkerNice()
{
    static const int nice = [] {
        errno = 0;
        const int start = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return std::min((errno != 0 ? 0 : start) + kWorkerNice, 19);
    }();
    return nice;
}

}  // namespace

ThreadHelper::ThreadHelper() = default;

ThreadHelper::~ThreadHelper()
{
    Stop();
}

void ThreadHelper::Initialize()
{
    Start();
}

void ThreadHelper::Close()
{
    Stop();
}

void ThreadHelper::Start()
{
    Stop();
    auto shared = std::make_shared<Shared>();
    shared->interval.store(mShared->interval.load());
    shared->stopping.store(false);
    mShared = shared;
    const char* name = GetName();
    mThread = std::make_unique<Helpers::WorkerThread>(Helpers::FromUtf8(name != nullptr ? name : "periodic worker"));
    mThread->Start([shared, work = MakeWork()] { Entry(*shared, work); });
}

void ThreadHelper::Stop()
{
    mShared->stopping.store(true);
    Wake();
    if (mThread != nullptr)
        mThread->LetGo();
}

void ThreadHelper::Wake()
{
    {
        std::lock_guard<std::mutex> guard(mShared->sleepMutex);
        mShared->wakeRequested = true;
    }
    mShared->wakeCondition.notify_all();
}

void ThreadHelper::Entry(Shared& shared, const Work& work)
{
    const int id = static_cast<int>(syscall(SYS_gettid));
    shared.threadId.store(id);
    setpriority(PRIO_PROCESS, static_cast<id_t>(id), WorkerNice());

    while (!shared.stopping.load() && shared.interval.load() > 0) {
        try {
            if (work)
                work(shared.stopping);
        } catch (...) {
            // Dropped: the next run follows after the interval.
        }
        std::unique_lock<std::mutex> lock(shared.sleepMutex);
        shared.wakeCondition.wait_for(lock, std::chrono::milliseconds(shared.interval.load()),
                                      [&shared] { return shared.wakeRequested || shared.stopping.load(); });
        shared.wakeRequested = false;
    }
}

}  // namespace Sonvia::Services
