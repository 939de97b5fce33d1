/*
 * Picks the engine that callers of GetEngineMotion work with: the one set through SetEngineMotion
 * if there is one, otherwise an adapter that passes each call on to the core's engine service.
 */
#include "EngineMotion.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"

#include <atomic>

namespace Sonvia {
namespace IO {

namespace {

// Not owned: whoever sets an engine keeps it alive until it is replaced and no caller still uses
// it. Being atomic protects the pointer only, not the calls made through it.
std::atomic<IEngineMotion*> chosenEngine{nullptr};

// The core's engine service, asked afresh at every call.
class CoreEngineMotion : public IEngineMotion {
public:
    // The forwarding methods use the result unchecked; GetEngineMotion hands out the adapter only
    // when this is not null.
    static Services::Engine* Engine() { return CoreImp::Get().GetEngine(); }

    int GetSourceCount() override { return Engine()->GetSourceCount(); }
    int GetSourceChannelCount(int source) override { return Engine()->GetSourceChannelCount(source); }
    void GetListenerRotationData(const float** data, int* count) override
    {
        Engine()->GetListenerRotationData(data, count);
    }
    void LoadListenerRotationData(const float* data, int count) override
    {
        Engine()->LoadListenerRotationData(data, count);
    }
    void GetListenerTranslationData(const float** x, const float** y, int* count) override
    {
        Engine()->GetListenerTranslationData(x, y, count);
    }
    void LoadListenerTranslationData(const float* x, const float* y, int count) override
    {
        Engine()->LoadListenerTranslationData(x, y, count);
    }
    void GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count) override
    {
        Engine()->GetSourceTranslationData(source, channel, x, y, count);
    }
    void LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count) override
    {
        Engine()->LoadSourceTranslationData(source, channel, x, y, count);
    }
    int GetRoomEnvironment() override { return Engine()->GetRoomEnvironment(); }
    int GetRoomIntensity() override { return Engine()->GetRoomIntensity(); }
};

}  // namespace

IEngineMotion* GetEngineMotion()
{
    if (IEngineMotion* chosen = chosenEngine.load())
        return chosen;
    // Holds no state, so one shared instance serves all callers.
    static CoreEngineMotion core;
    return CoreEngineMotion::Engine() != nullptr ? &core : nullptr;
}

// Null brings back the core's engine.
void SetEngineMotion(IEngineMotion* engine)
{
    chosenEngine.store(engine);
}

}  // namespace IO
}  // namespace Sonvia
