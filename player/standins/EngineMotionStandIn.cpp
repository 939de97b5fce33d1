/*
 * Keeps one process-wide engine pointer that threads can set and read without a lock; it owns
 * nothing.
 */
#include "EngineMotionStandIn.h"

#include <atomic>

namespace Sonvia::StandIns {

namespace {
std::atomic<IEngineMotion*> currentEngine{nullptr};
}

IEngineMotion* GetEngineMotion()
{
    return currentEngine.load();
}

void SetEngineMotion(IEngineMotion* engine)
{
    currentEngine.store(engine);
}

}  // namespace Sonvia::StandIns
