#pragma once

#include "IModuleBase.h"
#include "IParameter.h"
#include "Reverb.h"

class IAudioStream;

// The engine module "ReverbModule": carries the left and right blocks from
// InputL/InputR through the stereo reverb to OutputL/OutputR, and publishes
// the room gain adjustment on the global port "Gain Adjust".
class CReverbModule : public IModuleBase, public IParameterUpdate {
public:
    explicit CReverbModule(int moduleId);
    ~CReverbModule() override;
    CReverbModule(const CReverbModule&) = delete;
    CReverbModule& operator=(const CReverbModule&) = delete;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;
    int UpdateParameter(int id) override;

private:
    int CreatePorts();
    int CreateParameters();
    // 0, or non-zero after the failure was reported.
    int WriteGainAdjust();
    static bool IsParameter(IParameter* parameter, int id);

    void Log(int level, const wchar_t* text) const;
    void LogReverbInitialize() const;
    void LogCombOutputGains() const;
    void LogPreDelay() const;
    void LogAllPassFilters() const;
    void LogCombFilters() const;

    const int mModuleId;
    IAudioStream* mAudioStream = nullptr;

    int mInputLPort = 0;
    int mInputRPort = 0;
    int mGainAdjustPort = 0;
    int mOutputLPort = 0;
    int mOutputRPort = 0;

    IParameter* mEnable = nullptr;
    IParameter* mDelay = nullptr;
    IParameter* mGain = nullptr;
    IParameter* mCombT60 = nullptr;
    IParameter* mIntensity = nullptr;
    IParameter* mModuleReset = nullptr;

    bool mRunning = false;
    int mChannels = 0;
    sonvia::dsp::Reverb mReverb;
};
