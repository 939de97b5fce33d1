#pragma once

#include "IThread.h"
#include "KovaExport.h"

namespace kova {
namespace thread {

typedef void* (*ThreadFunction)(void*);

// The thread is running when this returns.
KOVA_EXPORT IThread* CreateThread(ThreadFunction function, void* argument);
KOVA_EXPORT IMutex* CreateMutex();
KOVA_EXPORT ICondition* CreateCondition(IMutex* mutex);

}  // namespace thread
}  // namespace kova
