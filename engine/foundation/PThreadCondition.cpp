/*
 * Implements a condition variable on pthreads, with results passed back as pthread error codes, 0
 * for success. Both waits need the bound mutex locked by the caller: they release it while
 * sleeping and hold it again on return. A wake-up can be spurious, so callers recheck their state
 * in a loop.
 */
#include "PThreadCondition.h"

#include <ctime>

PThreadCondition::PThreadCondition(IMutex* mutex) : mMutex(mutex)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // The clock must match the one WaitTimeout reads, or its deadlines would be meaningless.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&mCondition, &attributes);
    pthread_condattr_destroy(&attributes);
}

PThreadCondition::~PThreadCondition()
{
    pthread_cond_destroy(&mCondition);
}

pthread_mutex_t* PThreadCondition::Handle()
{
    return static_cast<pthread_mutex_t*>(mMutex->GetHandle());
}

int PThreadCondition::Wait()
{
    return pthread_cond_wait(&mCondition, Handle());
}

int PThreadCondition::WaitTimeout(unsigned long milliseconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Keeps tv_nsec below one second, as timedwait requires: 1500 ms at 10.7 s gives 11 s plus
    // 1200000000 ns, carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&mCondition, Handle(), &deadline);
}

int PThreadCondition::Signal()
{
    return pthread_cond_signal(&mCondition);
}

int PThreadCondition::Broadcast()
{
    return pthread_cond_broadcast(&mCondition);
}
