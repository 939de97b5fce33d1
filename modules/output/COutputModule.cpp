/*
 * Sends each rendered stereo block to an output device, a WAV file or both. Create sets up the
 * ports, parameters and clock; InitializeRun opens the sinks for one play, Run consumes one block
 * per call and ExitRun closes them. Run scales and interleaves the block once, and the file and
 * the device both read that buffer. Parameter changes arrive through UpdateParameter: a new save
 * mode waits for the next InitializeRun, while a new device replaces a playing one at once. The
 * device list is built on first use and then kept.
 */
#include "COutputModule.h"

#include "CNullDevice.h"
#include "CPortAudioSession.h"
#include "CSoundSystemThread.h"
#include "FileSystemPath.h"
#include "InterleaveStereo.h"
#include "KdxApi.h"
#include "MasterGain.h"
#include "OutputFilePath.h"
#include "PortTypes.h"

#include <algorithm>
#include <cmath>

namespace {

// Engine parameters the module follows or writes.
constexpr int kAudioMuteControl = 6;
constexpr int kAudioPlayTime = 7;
constexpr int kLoadFile = 9;

// Until the input module reports the stream's rate.
constexpr int kDefaultSampleRate = 44100;

constexpr int kSaveModes = 3;

// Parameters carry numbers as floats; only whole numbers from 0 to count - 1 pass.
bool wholeNumberBelow(float value, int count, int& number)
{
    // The negated comparison also turns away NaN, which fails every ordering test. With a count of
    // 3, 2.0 passes while 3.0, 1.5 and -1.0 do not; number is left untouched on refusal.
    if (!(value >= 0.0f) || value >= static_cast<float>(count) || value != std::floor(value))
        return false;
    number = static_cast<int>(value);
    return true;
}

bool isParameter(IParameter* parameter, int id)
{
    // A parameter that has not been created matches no id, so UpdateParameter ignores it.
    return parameter != nullptr && parameter->GetParameterID() == id;
}

std::wstring joined(const std::vector<std::wstring>& names)
{
    std::wstring text;
    for (const auto& name : names)
        text += (text.empty() ? L"" : L", ") + name;
    return text;
}

}  // namespace

COutputModule::COutputModule(int mid) : mMid(mid) {}

COutputModule::~COutputModule()
{
    // Closes the device while mPortAudio, which its stream depends on, still exists.
    CloseSinks();
}

int COutputModule::Create()
{
    mInputL = KDX_CreateInputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"InputL");
    mInputR = KDX_CreateInputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"InputR");
    // Port ids are positive; Destroy relies on the same rule to tell which ports there are to
    // destroy.
    if (mInputL <= 0 || mInputR <= 0) {
        KDX_Error(mMid, L"The output module could not create its input ports.");
        return 1;
    }
    KDX_GetTransportControls(mTransport);
    KDX_GetAudioStreamInfo(mStream);
    if (mTransport == nullptr || mStream == nullptr) {
        KDX_Error(mMid, L"The output module found no transport or audio stream.");
        return 1;
    }
    // The clock reads and moves the position through mStream, so it must have it before
    // InitializeRun starts it.
    mClock.SetStream(mStream);

    // PortAudio waits until a device other than "Null" is listed or chosen.
    if (CreateParameters() != 0 || AttachEngineParameters() != 0)
        return 1;
    return 0;
}

const COutputDeviceList& COutputModule::Devices()
{
    // A filled mDevices marks the listing as done, even if PortAudio failed to start. The list
    // therefore keeps its order, and an accepted index keeps its meaning, for the module's life.
    if (mDevices != nullptr)
        return *mDevices;
    mPortAudio = std::make_unique<CPortAudioSession>();
    if (!mPortAudio->IsAvailable()) {
        KDX_Log(mMid, 4, L"PortAudio could not start (%s); only the Null device is available.",
                mPortAudio->ErrorText().c_str());
    }
    mDevices = std::make_unique<COutputDeviceList>(*mPortAudio);
    // Writes to mDeviceNamesParameter on failure, so Devices must not be called before
    // CreateParameters has succeeded.
    NoteSoundSystem();
    // Tested first so the names are not joined for a message that would be dropped.
    if (KDX_LogPasses(mMid, 3))
        KDX_Log(mMid, 3, L"Output devices: %s", joined(mDevices->Names()).c_str());
    return *mDevices;
}

std::wstring COutputModule::DeviceName(int index)
{
    // Answered before Devices is called, so naming the Null device does not start PortAudio.
    if (index == kNullChoice)
        return COutputDeviceList::kNullDeviceName;
    const COutputDeviceList& devices = Devices();
    return index >= 0 && index < devices.Count() ? devices.Names()[static_cast<size_t>(index)] : L"?";
}

std::unique_ptr<IOutputDevice> COutputModule::MakeDevice(int index)
{
    // As in DeviceName, the Null choice must not cause a listing.
    if (index == kNullChoice)
        return std::make_unique<CNullDevice>();
    return Devices().MakeDevice(index);
}

int COutputModule::CreateParameters()
{
    // The two numeric defaults of 0 agree with the initial mSaveMode and mDeviceIndex, so module
    // and parameters match before any change arrives.
    if (KDX_CreateParameter(mMid, L"Save Output Mode", 0.0f, this, mSaveModeParameter, true) != 0 ||
        KDX_CreateParameter(mMid, L"Output FileName", std::wstring(L"output"), this, mFileNameParameter, true) != 0 ||
        KDX_CreateParameter(mMid, L"DeviceNames", std::wstring(), this, mDeviceNamesParameter, true) != 0 ||
        KDX_CreateParameter(mMid, L"OutputDevice", 0.0f, this, mOutputDeviceParameter, true) != 0) {
        KDX_Error(mMid, L"The output module could not create its parameters.");
        return 1;
    }
    // Item 1 asks for the list; item 2 says why it holds "Null" alone when
    // the sound system did not answer.
    mDeviceNamesParameter->AddParameterItem(L"");
    // Item 0 comes with the parameter, so the call above adds item 1 and this one item 2; the
    // order must fit kListRequest and kNotAnsweringItem.
    mDeviceNamesParameter->AddParameterItem(L"");
    return 0;
}

int COutputModule::AttachEngineParameters()
{
    if (KDX_GetParameter(mMid, kAudioMuteControl, this, mMuteParameter) != 0 ||
        KDX_GetParameter(mMid, kAudioPlayTime, this, mPlayTimeParameter) != 0 ||
        KDX_GetParameter(mMid, kLoadFile, this, mLoadFileParameter) != 0) {
        KDX_Error(mMid, L"The output module could not attach to the engine's parameters.");
        return 1;
    }
    // Takes the mute state as it stands now; UpdateParameter follows later changes.
    mMuted = mMuteParameter->GetParameterValue(0) != 0.0f;
    return 0;
}

int COutputModule::Destroy()
{
    CloseSinks();
    if (mInputL > 0)
        KDX_DestroyInputPort(mInputL);
    if (mInputR > 0)
        KDX_DestroyInputPort(mInputR);
    // Zero means no port, so a second Destroy does not destroy a port twice.
    mInputL = mInputR = 0;
    return 0;
}

int COutputModule::InitializeRun()
{
    // A previous play whose start failed got no ExitRun.
    CloseSinks();
    const int channelsL = KDX_GetInputPortChannels(mInputL);
    const int channelsR = KDX_GetInputPortChannels(mInputR);
    const int framesL = KDX_GetInputPortChannelSize(mInputL);
    const int framesR = KDX_GetInputPortChannelSize(mInputR);
    // Run reads both ports with one frame count, so unequal sizes would read past the shorter
    // block. Channel counts may differ because Run takes channel 0 of each.
    if (channelsL < 1 || channelsR < 1 || framesL < 1 || framesL != framesR) {
        KDX_Error(mMid, L"InputL and InputR must carry blocks of the same size, not %d x %d and %d x %d samples.",
                  channelsL, framesL, channelsR, framesR);
        return 1;
    }
    mBlockFrames = framesL;
    // Two samples per frame, so a block of 2048 frames needs 4096 floats. Sized here, the buffer
    // serves every Run of this play.
    mInterleaved.assign(2 * static_cast<size_t>(mBlockFrames), 0.0f);
    mSampleRate = mStream->GetSampleRate() > 0 ? mStream->GetSampleRate() : kDefaultSampleRate;
    mMuted = mMuteParameter->GetParameterValue(0) != 0.0f;
    // A copy for this play: ChangeSaveMode alters mSaveMode only, so a change made while playing
    // cannot ask for a sink that was not opened.
    mRunMode = mSaveMode;
    if (mRunMode != kDeviceOnly && OpenFile() != 0)
        return 1;
    // The file is already open in the combined mode, so a device failure has to close it again.
    if (mRunMode != kFileOnly && OpenDevice() != 0) {
        CloseSinks();
        return 1;
    }
    // Started after the sinks are open, so a seek made while they were opening is included in the
    // starting position.
    mClock.Start(mSampleRate);
    // Set last, because ChangeOutputDevice uses it to tell a live switch from a mere trial.
    mRunning = true;
    if (KDX_LogPasses(mMid, 3)) {
        KDX_Log(mMid, 3, L"Playing %d Hz in blocks of %d frames, save output mode %d, device %s", mSampleRate,
                mBlockFrames, mRunMode,
                mRunMode == kFileOnly ? L"none" : DeviceName(mDeviceIndex).c_str());
    }
    return 0;
}

int COutputModule::OpenFile()
{
    EnginePaths paths;
    KDX_GetKovaPaths(paths);
    // Read at each start, so a file name changed during a play applies to the next one.
    const wchar_t* requested = mFileNameParameter->GetParameterString(0);
    const std::wstring path = OutputFilePath(paths.TempPath, requested != nullptr ? requested : L"");
    if (path.empty()) {
        KDX_Error(mMid, L"There is no temporary folder to save the output file in.");
        return 1;
    }
    std::wstring error;
    if (!mFile.Open(sonvia::PathBytes(path), mSampleRate, error)) {
        KDX_Error(mMid, L"Could not create the output file %s: %s", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

int COutputModule::OpenDevice()
{
    mDevice = MakeDevice(mDeviceIndex);
    std::wstring error;
    if (mDevice != nullptr && mDevice->Open(mSampleRate, mBlockFrames, error))
        return 0;
    // Only a sound system that does not answer leads to the Null device. Any other failure, such
    // as a device refusing the rate, fails the start.
    if (NoteSoundSystem()) {
        // The song plays on, at the real-time pace, to no device.
        KDX_Log(mMid, 4, L"Playing on the Null device in place of %s: %s", DeviceName(mDeviceIndex).c_str(),
                error.c_str());
        mDevice = std::make_unique<CNullDevice>();
        if (mDevice->Open(mSampleRate, mBlockFrames, error))
            return 0;
    }
    KDX_Error(mMid, L"Could not open the output device %s: %s", DeviceName(mDeviceIndex).c_str(), error.c_str());
    // A null mDevice tells Run, ExitRun and CloseSinks that there is no device to use.
    mDevice.reset();
    return 1;
}

bool COutputModule::NoteSoundSystem()
{
    if (CSoundSystemThread::Answering())
        return false;
    // The message is given once per module, but true is returned on every call without an answer,
    // since OpenDevice chooses its fallback by it.
    if (!mToldNotAnswering) {
        mToldNotAnswering = true;
        const std::wstring text = CSoundSystemThread::NotAnsweringText();
        KDX_Log(mMid, 5, L"%s", text.c_str());
        // UpdateParameter acts on item 1 only, so writing item 2 does not request the list.
        mDeviceNamesParameter->SetParameterString(text.c_str(), kNotAnsweringItem, false, true);
    }
    return true;
}

int COutputModule::Run()
{
    float* left = nullptr;
    float* right = nullptr;
    // A failed port call has been reported and has asked the engine to stop.
    if (KDX_PortReadAddress(mInputL, 0, left) != 0 || KDX_PortReadAddress(mInputR, 0, right) != 0)
        return 1;
    if (left == nullptr || right == nullptr) {
        KDX_Error(mMid, L"The output module's inputs hold no block.");
        return 1;
    }
    // Volume and mute are read for every block, so a change is heard from the next one. The gain
    // goes into the shared buffer and so reaches the saved file too.
    InterleaveStereo(left, right, mBlockFrames, MasterGain(mTransport->GetVolume(), mMuted), mInterleaved.data());
    // Released before the device wait, so the graph renders the next block meanwhile.
    if (KDX_PortReadDone(mInputL) != 0 || KDX_PortReadDone(mInputR) != 0)
        return 1;

    // The file holds the song's frames only: none after its end.
    const CPlayClock::Tick tick = mClock.Advance(mBlockFrames);
    // If the song ends 500 frames into a block of 2048, the file gets 500 frames and the device
    // below still gets all 2048.
    if (mFile.IsOpen() && tick.framesOfSong > 0 && !mFile.Write(mInterleaved.data(), tick.framesOfSong)) {
        KDX_Error(mMid, L"Could not write the output file: %s", mFile.LastError().c_str());
        // With the file closed, ExitRun does not try to complete it and report a second error.
        mFile.Close();
        return 1;
    }
    // A PortAudio device returns once it has taken the block, which paces the engine. When only a
    // file is written, mDevice is null and nothing here waits.
    if (mDevice != nullptr && !mDevice->Write(mInterleaved.data(), mBlockFrames)) {
        KDX_Error(mMid, L"Could not play on the output device: %s", mDevice->LastError().c_str());
        return 1;
    }

    // Asked after the device wait, because a seek may have arrived meanwhile; PlayedTime then
    // gives the stream's new position instead of the tick's.
    mPlayTimeParameter->SetParameterValue(static_cast<float>(mClock.PlayedTime(tick)), 0, false, true);
    // songEnded is true only for the block that reaches the end, so blocks played beyond it do not
    // repeat the request.
    if (tick.songEnded)
        mLoadFileParameter->SetParameterValue(1.0f, 0, false, true);
    return 0;
}

int COutputModule::ExitRun()
{
    mRunning = false;
    if (mDevice != nullptr) {
        mDevice->Close();
        mDevice.reset();
    }
    // CloseSinks drops a failed close; here it is reported, because this is the normal end of a
    // play that was being saved.
    if (mFile.IsOpen() && !mFile.Close()) {
        KDX_Error(mMid, L"Could not complete the output file: %s", mFile.LastError().c_str());
        return 1;
    }
    return 0;
}

void COutputModule::CloseSinks()
{
    // May be called with nothing open, as InitializeRun does before each play.
    mRunning = false;
    if (mDevice != nullptr) {
        mDevice->Close();
        mDevice.reset();
    }
    mFile.Close();
}

int COutputModule::UpdateParameter(int id)
{
    if (isParameter(mSaveModeParameter, id))
        return ChangeSaveMode();
    if (isParameter(mOutputDeviceParameter, id))
        return ChangeOutputDevice();
    // Any text set into item 1 asks for the list, which item 0 then holds
    // whole (the flat API joins it with "^"). Item 0 is the module's to write.
    if (isParameter(mDeviceNamesParameter, id) && mDeviceNamesParameter->GetChangedParameterIndex() == kListRequest) {
        // The list does not change once built, so writing it to item 0 once is enough for later
        // requests.
        if (!mListPublished)
            mDeviceNamesParameter->SetParameterStringVector(&Devices().Names(), 0);
        mListPublished = true;
        return 0;
    }
    if (isParameter(mMuteParameter, id))
        mMuted = mMuteParameter->GetParameterValue(0) != 0.0f;
    // A new file name needs no action here, and other ids are accepted without error.
    return 0;
}

void COutputModule::Restore(IParameter* parameter, float refused, int value)
{
    // A later change set meanwhile (its delivery waits for this one) is not
    // undone: it is the one to deliver next.
    const float now = parameter->GetParameterValue(0);
    // NaN does not equal itself, so without the second test a refused NaN would stay in the
    // parameter.
    if (now == refused || (std::isnan(now) && std::isnan(refused)))
        parameter->SetParameterValue(static_cast<float>(value), 0, false, true);
}

int COutputModule::ChangeSaveMode()
{
    // Takes effect at the next play.
    const float value = mSaveModeParameter->GetParameterValue(0);
    int mode = 0;
    if (!wholeNumberBelow(value, kSaveModes, mode)) {
        KDX_Error(mMid, L"Save Output Mode %f is not 0 (device), 1 (device and file) or 2 (file only).", static_cast<double>(value));
        // mSaveMode still holds the last accepted mode, as it is assigned only after the check.
        Restore(mSaveModeParameter, value, mSaveMode);
        return 1;
    }
    mSaveMode = mode;
    return 0;
}

int COutputModule::ChangeOutputDevice()
{
    const float value = mOutputDeviceParameter->GetParameterValue(0);
    // Keeps -1 when that is the value, since the test below then skips the conversion. With three
    // devices listed, 0 to 2 are the other valid choices.
    int index = kNullChoice;
    // -1 chooses "Null" wherever the list has it, without listing the devices.
    if (value != static_cast<float>(kNullChoice) && !wholeNumberBelow(value, Devices().Count(), index)) {
        KDX_Error(mMid, L"There is no output device %f; the devices are numbered 0 to %d.", static_cast<double>(value),
                  Devices().Count() - 1);
        Restore(mOutputDeviceParameter, value, mDeviceIndex);
        return 1;
    }
    // A file-only play has no mDevice, so a choice made during it is only tried, as when stopped.
    const bool switchLive = mRunning && mDevice != nullptr;
    if (switchLive && index == mDeviceIndex)
        return 0;
    // Stopped, the device is only tried, so a bad choice is refused now
    // rather than at the next play.
    const int sampleRate = switchLive ? mSampleRate
                           : mStream->GetSampleRate() > 0 ? mStream->GetSampleRate()
                                                           : kDefaultSampleRate;
    // A live switch keeps the play's own rate and block size, because Run goes on delivering
    // blocks of that shape. Otherwise the stream's present values are used, with at least one
    // frame.
    const int blockFrames = switchLive ? mBlockFrames : std::max(mStream->GetAudioBufferSize(), 1);
    // The old device may hold the hardware the new one needs.
    if (switchLive)
        mDevice->Close();
    std::unique_ptr<IOutputDevice> device = MakeDevice(index);
    std::wstring error;
    if (!device->Open(sampleRate, blockFrames, error)) {
        // Called for its message only; the choice is refused whatever it returns.
        NoteSoundSystem();
        KDX_Error(mMid, L"Could not open the output device %s: %s",
                  DeviceName(index).c_str(), error.c_str());
        Restore(mOutputDeviceParameter, value, mDeviceIndex);
        // The user has already been told why the new device failed, so the reopening below keeps
        // its error to itself.
        std::wstring ignored;
        if (switchLive && !mDevice->Open(sampleRate, blockFrames, ignored)) {
            // Keeps the engine at the real-time pace until the next choice.
            mDevice = std::make_unique<CNullDevice>();
            mDevice->Open(sampleRate, blockFrames, ignored);
        }
        return 1;
    }
    // The old device object is replaced only after the new one has opened, so the failure path
    // above could still reopen it.
    if (switchLive)
        mDevice = std::move(device);
    else
        device->Close();
    // Assigned only on success, so Restore has an accepted index to go back to.
    mDeviceIndex = index;
    return 0;
}
