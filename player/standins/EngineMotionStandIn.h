#pragma once

namespace Sonvia::StandIns {

// Holds the place of the engine service's motion face until the real engine
// service exists: the operations the package handlers use (sources, blocks of
// recorded motion in and out of the engine, the room). The getters hand out
// pointers that stay valid only until the next call.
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

// The engine service's motion face; null until one is set (the handlers then
// write the defaults and load nothing).
IEngineMotion* GetEngineMotion();
void SetEngineMotion(IEngineMotion* engine);

}  // namespace Sonvia::StandIns
