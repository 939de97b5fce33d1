#pragma once

namespace Sonvia {
namespace Standins {

// The engine service's operations that the package handlers use: sources,
// blocks of recorded motion in and out of the engine, and the room. The
// getters hand out pointers that stay valid only until the next call.
class IEngineMotion {
public:
    virtual ~IEngineMotion() = default;

    virtual int GetSourceCount() = 0;
    virtual int GetSourceChannelCount(int source) = 0;
    virtual void GetListenerRotationData(const float** data, int* count) = 0;
    virtual void LoadListenerRotationData(const float* data, int count) = 0;
    virtual void GetListenerTranslationData(const float** x, const float** y, int* count) = 0;
    virtual void LoadListenerTranslationData(const float* x, const float* y, int count) = 0;
    virtual void GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count) = 0;
    virtual void LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count) = 0;
    // The room environment preset (1 at start) and the room intensity (2 at start).
    virtual int GetRoomEnvironment() = 0;
    virtual int GetRoomIntensity() = 0;
};

// The program's engine service, as the core object will hold it; null until set.
IEngineMotion* GetEngine();
void SetEngine(IEngineMotion* engine);

}  // namespace Standins
}  // namespace Sonvia
