/*
 * Shares one engine pointer between threads through an atomic; the object stays its owner's to
 * keep alive.
 */
#include "EngineStandIn.h"

#include <atomic>

namespace Sonvia {
namespace Standins {

namespace {
std::atomic<IEngineMotion*> currentEngine{nullptr};
}

IEngineMotion* GetEngine()
{
    return currentEngine.load();
}

void SetEngine(IEngineMotion* engine)
{
    currentEngine.store(engine);
}

}  // namespace Standins
}  // namespace Sonvia
