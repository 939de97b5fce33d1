#pragma once

#include <memory>
#include <vector>

#include "CShoeBoxModel.h"
#include "IModuleBase.h"
#include "IParameter.h"
#include "MotionSaver.h"
#include "ParameterItems.h"

class IAudioStream;
class ITransportControls;

// The room stage of the render graph: every channel at "AudioIn" is a source
// in the shoebox room, rendered for the two ears of a spherical head turned by
// the rotation at "HeadIn" into "OutL" and "OutR". One motion recorder per
// position (the listener, then each source) records and plays back x and y,
// one sample per block.
//
// Index spaces: position item k (0 the room size, 1 the listener, 2 + s
// source s); recorder r = k - 1 (0 the listener, 1 + s source s).
class CSphericalHead : public IModuleBase, public IParameterUpdate {
public:
    explicit CSphericalHead(int moduleId);
    ~CSphericalHead() override;
    CSphericalHead(const CSphericalHead&) = delete;
    CSphericalHead& operator=(const CSphericalHead&) = delete;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;
    int UpdateParameter(int id) override;

    void UpdateMotion();
    void UpdateModel(int k);
    // Every position item into the model.
    void TakePositions();

private:
    using Recorder = sonvia::motion::MotionSaver<2>;

    IParameter* CreateParameter(const wchar_t* name, float value);
    static int IdOf(IParameter* parameter);

    void SetSourceCount();
    void LimitInput();
    int ApplySourceUpdate(int k);
    int SetMotionFlag(int item, float value, bool Recorder::*flag);
    int ClearOrReset(int item, float value, bool clear);
    int ExchangeMotion(int item, float value);
    void Seek();

    std::unique_ptr<Recorder> NewRecorder(int k);
    bool IsValidUpdateIndex(int k) const;
    bool IsPlaying() const;
    bool MayPublish(const Recorder& recorder) const;
    void Publish(int r);
    void ToggleSourceUpdated();
    int RecordersWalked() const;
    bool Renders(int source) const;
    int CurrentSampleRate() const;

    void RefreshLogLevels();
    bool Logs(int level) const { return level >= lowestLogged; }

    int moduleId;
    int audioInPort = 0;
    int headInPort = 0;
    int outLPort = 0;
    int outRPort = 0;
    int gainAdjustReverbPort = 0;
    int gainAdjustSourcePort = 0;
    int inputChannels = 0;
    int outputChannels = 0;
    int bufferSize = 0;
    int sampleRate = 0;
    bool running = false;
    sonvia::room::CShoeBoxModel model;

    IParameter* enableParam = nullptr;
    IParameter* numSourcesParam = nullptr;
    IParameter* sourceUpdateParam = nullptr;
    IParameter* reflecCoeffParam = nullptr;
    IParameter* motionPlayParam = nullptr;
    IParameter* motionRecordParam = nullptr;
    IParameter* motionClearParam = nullptr;
    IParameter* motionResetParam = nullptr;
    IParameter* motionLoopParam = nullptr;
    IParameter* motionSerializeParam = nullptr;
    IParameter* seekControlParam = nullptr;
    IParameter* loopControlParam = nullptr;
    IParameter* enableMaxResampleParam = nullptr;
    // Read while rendering, so mirrored.
    ParameterItems posX;
    ParameterItems posY;
    ParameterItems posZ;
    ParameterItems sourceUpdateSingle;
    ParameterItems earPos;

    IAudioStream* audioStream = nullptr;
    ITransportControls* transport = nullptr;
    std::vector<std::unique_ptr<Recorder>> recorders;

    // Looked up outside the render path (the engine's check takes a lock) and
    // refreshed at every start of rendering and every parameter change.
    int lowestLogged = sonvia::room::kLogError;
};
