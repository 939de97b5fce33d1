#pragma once

#include "SonviaAPI.h"

#include <cstdint>

namespace Sonvia {
namespace IO {

// The most samples one motion block may hold: what the engine takes.
constexpr std::uint32_t MaxMotionSamples = SNV_MAX_MOTION_SAMPLES;

// What the package handlers use of the engine service: sources, blocks of
// recorded motion in and out of the engine, and the room. The getters hand
// out pointers that stay valid only until the next call.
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
    // The room environment preset and the room intensity, in the engine service's scales.
    virtual int GetRoomEnvironment() = 0;
    virtual int GetRoomIntensity() = 0;
};

// The core's engine service, or the one set here (tests set their own); null
// when there is neither: the handlers then write the defaults and load nothing.
IEngineMotion* GetEngineMotion();
void SetEngineMotion(IEngineMotion* engine);

}  // namespace IO
}  // namespace Sonvia
