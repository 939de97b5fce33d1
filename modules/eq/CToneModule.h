/*
 * Declares the adapter between the engine's module callbacks and ToneControl. It keeps the port
 * ids, parameter pointers and block format that the callbacks share, while the filter state lives
 * in mTone.
 */
#pragma once

#include "IModuleBase.h"
#include "IParameter.h"
#include "ToneControl.h"

class IAudioStream;

// The engine module "ToneModule": bass, treble and balance on the left and
// right blocks from Input/InputR to Output/OutputR. Off by default: copies.
class CToneModule : public IModuleBase, public IParameterUpdate {
public:
    explicit CToneModule(int moduleId);
    ~CToneModule() override;
    CToneModule(const CToneModule&) = delete;
    CToneModule& operator=(const CToneModule&) = delete;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;
    int UpdateParameter(int id) override;

private:
    int CreatePorts();
    int CreateParameters();
    static bool IsParameter(IParameter* parameter, int id);
    void Log(int level, const wchar_t* text) const;

    const int mModuleId;
    IAudioStream* mAudioStream = nullptr;

    // Zero means no port; valid ids are positive.
    int mInputPort = 0;
    int mInputRPort = 0;
    int mOutputPort = 0;
    int mOutputRPort = 0;

    // Null until CreateParameters stores them. This class does not delete them.
    IParameter* mEnable = nullptr;
    IParameter* mBassLevel = nullptr;
    IParameter* mTrebleLevel = nullptr;
    IParameter* mBalanceLevel = nullptr;

    // Placeholders until InitializeRun reads the real format from Input.
    int mChannels = 1;
    int mBlockLength = 1024;
    sonvia::dsp::ToneControl mTone;
};
