/*
 * Hands out POSIX-backed threads, mutexes and conditions through the engine's interfaces, so
 * callers need no pthread types; each call allocates a new object.
 */
#include "KovaThread.h"

#include "PThread.h"
#include "PThreadCondition.h"
#include "PThreadMutex.h"

namespace kova {
namespace thread {

IThread* CreateThread(ThreadFunction function, void* argument)
{
    return new PThread(function, argument);
}

IMutex* CreateMutex()
{
    return new PThreadMutex();
}

ICondition* CreateCondition(IMutex* mutex)
{
    return new PThreadCondition(mutex);
}

}  // namespace thread
}  // namespace kova
