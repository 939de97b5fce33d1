#pragma once

#include "IThread.h"

#include <pthread.h>

// A non-recursive mutex that spins briefly before it sleeps.
class PThreadMutex : public IMutex {
public:
    PThreadMutex();
    ~PThreadMutex() override;
    PThreadMutex(const PThreadMutex&) = delete;
    PThreadMutex& operator=(const PThreadMutex&) = delete;

    bool TryLock() override;
    bool Lock() override;
    bool Unlock() override;
    void* GetHandle() override;

private:
    pthread_mutex_t mMutex;
};
