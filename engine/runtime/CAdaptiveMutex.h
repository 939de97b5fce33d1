#pragma once

#include <pthread.h>

// A mutex that spins a little before it sleeps, for locks that render
// threads of different groups take for a few microseconds each: a thread
// that finds it held usually gets it back sooner than sleeping and being
// woken would take. Usable with std::lock_guard and std::unique_lock.
class CAdaptiveMutex {
public:
    CAdaptiveMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&mMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~CAdaptiveMutex() { pthread_mutex_destroy(&mMutex); }
    CAdaptiveMutex(const CAdaptiveMutex&) = delete;
    CAdaptiveMutex& operator=(const CAdaptiveMutex&) = delete;

    void lock() { pthread_mutex_lock(&mMutex); }
    bool try_lock() { return pthread_mutex_trylock(&mMutex) == 0; }
    void unlock() { pthread_mutex_unlock(&mMutex); }

private:
    pthread_mutex_t mMutex;
};
