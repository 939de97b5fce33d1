#include "PThreadMutex.h"

PThreadMutex::PThreadMutex()
{
    // Held for short stretches by threads that run side by side (render
    // groups, the parameter thread): spinning briefly beats sleeping.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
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
