#pragma once

#include "COutputDeviceList.h"
#include "CPlayClock.h"
#include "CWavWriter.h"
#include "IModuleBase.h"
#include "IOutputDevice.h"
#include "IParameter.h"

#include <memory>
#include <vector>

class CPortAudioSession;
class IAudioStream;
class ITransportControls;

// The engine's last module ("sn_output"): plays the two rendered channels on
// the chosen output device and/or saves them as a WAV file in the temporary
// folder, applies the master volume and mute, and keeps the play clock.
class COutputModule : public IModuleBase, public IParameterUpdate {
public:
    explicit COutputModule(int mid);
    ~COutputModule() override;
    COutputModule(const COutputModule&) = delete;
    COutputModule& operator=(const COutputModule&) = delete;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;
    int UpdateParameter(int id) override;

private:
    // "Save Output Mode".
    enum SaveMode { kDeviceOnly = 0, kDeviceAndFile = 1, kFileOnly = 2 };
    // "OutputDevice" -1: the Null device, wherever the list has it.
    static constexpr int kNullChoice = -1;
    // "DeviceNames" item 1: set to ask for the list in item 0.
    static constexpr int kListRequest = 1;
    // "DeviceNames" item 2: empty, or why only "Null" plays until the next start.
    static constexpr int kNotAnsweringItem = 2;

    int CreateParameters();
    int AttachEngineParameters();
    int OpenFile();
    int OpenDevice();
    // True when the sound system has not answered; tells it once.
    bool NoteSoundSystem();
    void CloseSinks();
    int ChangeSaveMode();
    int ChangeOutputDevice();
    // Puts back the value in effect after a refused change, unless the
    // parameter no longer holds the refused value.
    void Restore(IParameter* parameter, float refused, int value);
    // The devices, listed (PortAudio started) on first use.
    const COutputDeviceList& Devices();
    std::wstring DeviceName(int index);
    std::unique_ptr<IOutputDevice> MakeDevice(int index);

    int mMid;
    int mInputL = 0;
    int mInputR = 0;
    IParameter* mSaveModeParameter = nullptr;
    IParameter* mFileNameParameter = nullptr;
    IParameter* mDeviceNamesParameter = nullptr;
    IParameter* mOutputDeviceParameter = nullptr;
    IParameter* mMuteParameter = nullptr;
    IParameter* mPlayTimeParameter = nullptr;
    IParameter* mLoadFileParameter = nullptr;
    ITransportControls* mTransport = nullptr;
    IAudioStream* mStream = nullptr;

    std::unique_ptr<CPortAudioSession> mPortAudio;
    std::unique_ptr<COutputDeviceList> mDevices;
    int mSaveMode = kDeviceOnly;
    int mDeviceIndex = 0;
    bool mListPublished = false;
    bool mToldNotAnswering = false;
    bool mMuted = false;

    // One play, from InitializeRun to ExitRun.
    bool mRunning = false;
    int mRunMode = kDeviceOnly;
    int mSampleRate = 0;
    int mBlockFrames = 0;
    std::vector<float> mInterleaved;
    std::unique_ptr<IOutputDevice> mDevice;
    CWavWriter mFile;
    CPlayClock mClock;
};
