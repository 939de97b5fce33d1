#include "PThread.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int kNormalPriority = 31;

// Normal is the nice value the process was started with (its main thread's,
// whose task id is the process id): under `nice -n 10` a thread at normal
// priority runs at nice 10, one a step below at 11.
int startNice()
{
    static const int nice = [] {
        errno = 0;
        const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno != 0 ? 0 : value;
    }();
    return nice;
}

int niceForPriority(int priority)
{
    return std::clamp(startNice() + kNormalPriority - priority, -20, 19);
}
}  // namespace

PThread::PThread(kova::thread::ThreadFunction function, void* argument) : mFunction(function), mArgument(argument)
{
    mCreated = pthread_create(&mThread, nullptr, &PThread::Trampoline, this) == 0;
    if (!mCreated)
        return;
    // The thread has started (and its task id is known) when the constructor returns.
    pthread_mutex_lock(&mStartMutex);
    while (!mStarted)
        pthread_cond_wait(&mStartCondition, &mStartMutex);
    pthread_mutex_unlock(&mStartMutex);
}

PThread::~PThread()
{
    // Deleting does not stop the thread; a thread nobody waited for is detached
    // so that its resources are released when it ends.
    if (mCreated && !mJoined)
        pthread_detach(mThread);
    pthread_cond_destroy(&mStartCondition);
    pthread_mutex_destroy(&mStartMutex);
}

void* PThread::Trampoline(void* self)
{
    auto* thread = static_cast<PThread*>(self);
    kova::thread::ThreadFunction function = thread->mFunction;
    void* argument = thread->mArgument;
    pthread_mutex_lock(&thread->mStartMutex);
    thread->mTid = static_cast<pid_t>(syscall(SYS_gettid));
    thread->mStarted = true;
    pthread_cond_signal(&thread->mStartCondition);
    pthread_mutex_unlock(&thread->mStartMutex);
    // From here on the PThread object may be deleted by its owner.
    return function(argument);
}

int PThread::GetPriority()
{
    if (!mCreated)
        return 0;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(mTid));
    if (errno != 0)
        return 0;
    return kNormalPriority - (nice - startNice());
}

int PThread::SetPriority(int priority)
{
    if (!mCreated)
        return ESRCH;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(mTid), niceForPriority(priority)) != 0)
        return errno;
    return 0;
}

int PThread::GetId()
{
    return static_cast<int>(mTid);
}

int PThread::Wait()
{
    if (!mCreated)
        return ESRCH;
    if (mJoined)
        return EINVAL;
    const int result = pthread_join(mThread, nullptr);
    if (result == 0)
        mJoined = true;
    return result;
}
