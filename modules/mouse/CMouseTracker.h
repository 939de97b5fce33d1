#pragma once

#include <memory>

#include "IModuleBase.h"
#include "IParameter.h"
#include "MotionSaver.h"

class IAudioStream;
class ITransportControls;

// Supplies the listener's head rotation: once per block the azimuth in
// degrees goes out on "out", one sample per active listener, where the room
// module turns the ears by it. A one-value motion recorder records and plays
// back the azimuth; playback writes each played value back into "Azimuth".
class CMouseTracker : public IModuleBase, public IParameterUpdate {
public:
    explicit CMouseTracker(int moduleId);
    ~CMouseTracker() override;
    CMouseTracker(const CMouseTracker&) = delete;
    CMouseTracker& operator=(const CMouseTracker&) = delete;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;
    int UpdateParameter(int id) override;

private:
    using Recorder = sonvia::motion::MotionSaver<1>;

    IParameter* CreateParameter(const wchar_t* name, float value);
    static int IdOf(IParameter* parameter);

    void ExchangeMotion(int item);
    void Seek();
    void SetAzimuth(float value);
    bool IsStoppedOrPaused() const;

    int moduleId;
    int outPort = 0;
    int globalInPort = 0;
    int outputChannels = 0;
    int channelSize = 1;
    int rate = 0;
    std::unique_ptr<Recorder> recorder;

    IParameter* azimuthParam = nullptr;
    IParameter* enableParam = nullptr;
    IParameter* inputGlobalPortParam = nullptr;
    IParameter* motionPlayParam = nullptr;
    IParameter* motionRecordParam = nullptr;
    IParameter* motionLoopParam = nullptr;
    IParameter* motionClearParam = nullptr;
    IParameter* motionDataParam = nullptr;
    IParameter* seekControlParam = nullptr;
    IParameter* loopControlParam = nullptr;

    ITransportControls* transport = nullptr;
    IAudioStream* audioStream = nullptr;

    // Item 0 of "Azimuth" and "Enable", mirrored so that the render thread
    // reads them without taking the parameters' locks.
    float azimuth = 0.0f;
    float enable = 1.0f;
    // Looked up outside the render path (the engine's check takes a lock).
    bool traceOn = false;
};
