#pragma once

#include "IParameter.h"

class CParameterManager;

// The engine's own parameters (owner module 0). The engine takes no action
// on their changes; modules and callbacks follow them.
class CSystemParameters : public IParameterUpdate {
public:
    explicit CSystemParameters(CParameterManager* manager);
    int UpdateParameter(int) override { return 0; }

    IParameter* mAudioBufferSize = nullptr;
    IParameter* mAudioGainControl = nullptr;
    IParameter* mAudioSeekControl = nullptr;
    IParameter* mAudioLoopControl = nullptr;
    IParameter* mAudioMuteControl = nullptr;
    IParameter* mAudioPlayTime = nullptr;
    IParameter* mAudioPlayState = nullptr;
    IParameter* mLoadFile = nullptr;
    IParameter* mDisplayUpdate = nullptr;
    IParameter* mStatusInfo = nullptr;
    IParameter* mAsyncLoadResult = nullptr;
    IParameter* mModuleReset = nullptr;
};

// Ids of the engine's own parameters.
namespace sonvia {
namespace parameters {
constexpr int kAudioBufferSize = 2;
constexpr int kAudioGainControl = 3;
constexpr int kAudioSeekControl = 4;
constexpr int kAudioLoopControl = 5;
constexpr int kAudioMuteControl = 6;
constexpr int kAudioPlayTime = 7;
constexpr int kAudioPlayState = 8;
constexpr int kLoadFile = 9;
constexpr int kAsyncLoadResult = 10;
constexpr int kStatusInfo = 11;
constexpr int kDisplayUpdate = 12;
constexpr int kRuntimeError = 13;
constexpr int kModuleReset = 14;
}  // namespace parameters
}  // namespace sonvia
