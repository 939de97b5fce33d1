#include "PThreadMutex.h"

PThreadMutex::PThreadMutex()
{
    pthread_mutex_init(&mMutex, nullptr);
}

PThreadMutex::~PThreadMutex()
{
    pthread_mutex_destroy(&mMutex);
}

bool PThreadMutex::TryLock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

bool PThreadMutex::Lock()
{
    return pthread_mutex_lock(&mMutex) == 0;
}

bool PThreadMutex::Unlock()
{
    return pthread_mutex_unlock(&mMutex) == 0;
}

void* PThreadMutex::GetHandle()
{
    return &mMutex;
}
