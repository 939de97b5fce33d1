/*
 * Sends an azimuth to each listener once per block, taken from a parameter or from a recording of
 * that parameter. Create makes the ports, the recorder and the parameters, and InitializeRun then
 * sizes the output port and rewinds the recorder. Parameter changes arrive in UpdateParameter,
 * which sets the mirrored values, the recorder's switches or its contents, and Run acts on that
 * state in the next block. Values that come out of the recorder return through SetAzimuth, so that
 * the mirror and the parameter change together.
 */
#include "CMouseTracker.h"

#include <climits>
#include <cmath>
#include <vector>

#include "KdxApi.h"
#include "PortTypes.h"

namespace {

constexpr int kTrace = 1;
constexpr int kInfo = 3;
constexpr int kSeekControlParameter = 4;
constexpr int kLoopControlParameter = 5;
constexpr int kTransportStopped = 0;
constexpr int kTransportPaused = 2;
constexpr int kReferenceSampleRate = 44100;
constexpr float kReferenceBlockMilliseconds = 2048.0f * 1000.0f;

// "MotionData" items: three requests, then the azimuth per block.
constexpr int kSaveItem = 0;
constexpr int kLoadItem = 1;
constexpr int kSizeItem = 2;
constexpr int kValuesItem = 3;

// Converting a float outside the range of int is undefined, so such values are clamped first and
// NaN or infinity gives 0. INT_MAX as a float rounds up to 2147483648, hence the comparison with
// >= rather than >.
int Truncate(float value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

CMouseTracker::CMouseTracker(int moduleId) : moduleId(moduleId) {}

CMouseTracker::~CMouseTracker() = default;

IParameter* CMouseTracker::CreateParameter(const wchar_t* name, float value)
{
    IParameter* parameter = nullptr;
    KDX_CreateParameter(moduleId, name, value, this, parameter, true);
    return parameter;
}

// A missing parameter gets -1, so UpdateParameter can compare ids without dereferencing null. This
// matters for the seek and loop controls, which Create does not insist on.
int CMouseTracker::IdOf(IParameter* parameter)
{
    return parameter != nullptr ? parameter->GetParameterID() : -1;
}

int CMouseTracker::Create()
{
    rate = kReferenceSampleRate;
    KDX_Log(moduleId, kInfo, L"MouseTracker Module Created!");

    outPort = KDX_CreateOutputPort(moduleId, PORT_TYPE_ISENSE_HT, L"out");
    globalInPort = KDX_CreateInputPort(moduleId, PORT_TYPE_HEAD_TRACK_GLOBAL, L"GlobalIn");

    // The recorder has to exist before the parameters are created with this object as their
    // listener, because UpdateParameter ignores everything without it.
    recorder = std::make_unique<Recorder>();
    recorder->Clear(false);
    recorder->SetDefault(0.0f, false);

    KDX_GetAudioStreamInfo(audioStream);
    KDX_GetTransportControls(transport);

    azimuthParam = CreateParameter(L"Azimuth", 0.0f);
    enableParam = CreateParameter(L"Enable", 1.0f);
    inputGlobalPortParam = CreateParameter(L"InputGlobalPort", 0.0f);
    motionPlayParam = CreateParameter(L"MotionPlay", 0.0f);
    motionRecordParam = CreateParameter(L"MotionRecord", 0.0f);
    motionLoopParam = CreateParameter(L"MotionLoop", 0.0f);
    motionClearParam = CreateParameter(L"MotionClear", 0.0f);
    // Item 0 requests a plain clear; the added item 1 requests a clear that also restores the
    // default.
    if (motionClearParam != nullptr)
        motionClearParam->AddParameterItem(0.0f);
    motionDataParam = CreateParameter(L"MotionData", 0.0f);
    if (motionDataParam != nullptr) {
        // Item 0 comes with the parameter, so only items 1 to 3 are added.
        for (int item = kLoadItem; item <= kValuesItem; ++item)
            motionDataParam->AddParameterItem(0.0f);
    }

    KDX_GetParameter(moduleId, kSeekControlParameter, this, seekControlParam);
    KDX_GetParameter(moduleId, kLoopControlParameter, this, loopControlParam);

    // Every handler relies on its parameters; the engine has said why one is missing.
    for (IParameter* parameter : {azimuthParam, enableParam, inputGlobalPortParam, motionPlayParam, motionRecordParam,
                                  motionLoopParam, motionClearParam, motionDataParam}) {
        if (parameter == nullptr)
            return 1;
    }
    // The mirrors are filled here so that Run has valid values before the first parameter change.
    azimuth = azimuthParam->GetParameterValue(0);
    enable = enableParam->GetParameterValue(0);
    return 0;
}

int CMouseTracker::Destroy()
{
    // Without a recorder, Run sends the plain azimuth and UpdateParameter returns early.
    recorder.reset();
    KDX_DestroyOutputPort(outPort);
    KDX_DestroyInputPort(globalInPort);
    return 0;
}

int CMouseTracker::InitializeRun()
{
    traceOn = KDX_LogPasses(moduleId, kTrace);
    KDX_Log(moduleId, kTrace, L"Initializing the MouseTracker");

    outputChannels = audioStream != nullptr ? audioStream->GetActiveListeners() : 1;
    // Without a stream the rate becomes 0, which Seek replaces with the reference rate.
    rate = audioStream != nullptr ? audioStream->GetSampleRate() : 0;
    if (audioStream != nullptr && recorder)
        recorder->SetRate(audioStream->GetAudioBufferSize(), audioStream->GetSampleRate());
    if (recorder)
        recorder->Reset();

    // The listener count must be settled by now, since the port is sized from it.
    KDX_InitializeOutputPort(outPort, outputChannels, channelSize);
    KDX_Log(moduleId, kTrace, L"MouseTracker done initializing.");
    return 0;
}

int CMouseTracker::Run()
{
    // This value goes out unchanged when tracking is disabled.
    float az = azimuth;
    for (int channel = 0; channel < outputChannels; ++channel) {
        float* out = nullptr;
        KDX_PortWriteAddress(outPort, channel, out);
        if (out == nullptr)
            continue;
        if (enable == 1.0f && recorder) {
            // Playback wins over recording: with both switches on, nothing is added.
            if (recorder->playOn) {
                const float previous = az;
                // The cursor advances before the read, so after a rewind the recording 10, 20, 30
                // plays as 20, 30, 10, 20.
                recorder->GetNext(az);
                // Writing only changed values spares the render thread a parameter access while
                // the recording holds still.
                if (az != previous) {
                    SetAzimuth(az);
                    if (traceOn)
                        KDX_Log(moduleId, kTrace, L"Setting azimuth: %f", static_cast<double>(az));
                }
            } else if (recorder->recordOn) {
                az = azimuth;
                recorder->Add(az);
                if (traceOn)
                    KDX_Log(moduleId, kTrace, L"Recording azimuth: %f", static_cast<double>(az));
            } else {
                // The idle recorder keeps the sample under its cursor equal to
                // the azimuth; an empty one gets it as its only sample.
                az = azimuth;
                recorder->SetCurrent(az);
            }
        }
        out[0] = az;
    }
    KDX_PortWriteDone(outPort);
    return 0;
}

int CMouseTracker::ExitRun()
{
    return 0;
}

int CMouseTracker::UpdateParameter(int id)
{
    traceOn = KDX_LogPasses(moduleId, kTrace);
    if (!recorder)
        return 0;

    if (id == IdOf(azimuthParam)) {
        azimuth = azimuthParam->GetParameterValue(0);
        // While recording, Run appends the mirrored azimuth itself, so the sample under the cursor
        // is left alone.
        if (!recorder->recordOn)
            recorder->SetCurrent(azimuth);
    } else if (id == IdOf(motionRecordParam)) {
        recorder->recordOn = motionRecordParam->GetParameterValue(0) == 1.0f;
    } else if (id == IdOf(motionPlayParam)) {
        recorder->playOn = motionPlayParam->GetParameterValue(0) == 1.0f;
    } else if (id == IdOf(motionDataParam)) {
        // The changed item tells which request was made: 0 saves, 1 loads, 2 asks for the size.
        ExchangeMotion(motionDataParam->GetChangedParameterIndex());
    } else if (id == IdOf(seekControlParam)) {
        Seek();
    } else if (id == IdOf(loopControlParam)) {
        // Playback always wraps; the engine's loop control changes nothing here.
    } else if (id == IdOf(motionLoopParam)) {
        recorder->loopOn = motionLoopParam->GetParameterValue(0) == 1.0f;
    } else if (id == IdOf(motionClearParam)) {
        const bool restore = motionClearParam->GetChangedParameterIndex() != 0;
        recorder->Clear(restore);
        // A restoring clear shows its result at once unless playback is running, where Run
        // supplies the next value. Stopped at 45, a clear through item 1 gives 0, while one
        // through item 0 leaves 45.
        if (restore && (IsStoppedOrPaused() || !recorder->playOn)) {
            float current = 0.0f;
            recorder->GetCurrent(current);
            SetAzimuth(current);
        }
    } else if (id == IdOf(enableParam)) {
        // Only the mirror follows; the render step reads it.
        enable = enableParam->GetParameterValue(0);
    }
    return 0;
}

void CMouseTracker::ExchangeMotion(int item)
{
    if (item == kSaveItem) {
        std::vector<float> values;
        recorder->Save(values);
        // An empty recording is saved as one sample, the recorder's current value, so the reader
        // never gets an empty block.
        if (values.empty()) {
            float current = 0.0f;
            recorder->GetCurrent(current);
            values.push_back(current);
        }
        // The values go in before the request item returns to 0, so whoever sees the request
        // answered finds them in place.
        motionDataParam->SetParameterValueVector(std::move(values), kValuesItem);
        motionDataParam->SetParameterValue(0.0f, kSaveItem, false, true);
    } else if (item == kLoadItem) {
        // The block moves into the recorder: held once, not also in the item.
        std::vector<float> given;
        motionDataParam->TakeParameterValueVector(given, kValuesItem);
        recorder->Load(std::move(given));
        // With the transport at rest no block would show the loaded motion, so one step is taken
        // here. Loading 10, 20, 30 sets the azimuth to 20.
        if (IsStoppedOrPaused()) {
            const float before = azimuth;
            float played = before;
            recorder->GetNext(played);
            if (played != before)
                SetAzimuth(played);
        }
        motionDataParam->SetParameterValue(0.0f, kLoadItem, false, true);
    } else if (item == kSizeItem) {
        // Counted on the basis the recording is held at.
        motionDataParam->SetParameterValue(static_cast<float>(recorder->GetSampleCount()), kSizeItem, false, true);
    }
}

void CMouseTracker::Seek()
{
    // The stream knows no rate until a source has set one.
    const int blockRate = rate > 0 ? rate : kReferenceSampleRate;
    // The control holds milliseconds and the recorder counts blocks of 2048 samples. At 44100 Hz a
    // block lasts about 46.44 ms, so 1000 ms gives 21.53 and seeks to block 21; at 48000 Hz it
    // gives block 23.
    const float blockMilliseconds = kReferenceBlockMilliseconds / static_cast<float>(blockRate);
    recorder->Seek(Truncate(std::floor(seekControlParam->GetParameterValue(0) / blockMilliseconds)));
}

void CMouseTracker::SetAzimuth(float value)
{
    // Run reads the mirror, so it must change along with the parameter or the next block would
    // start from the old value.
    azimuth = value;
    azimuthParam->SetParameterValue(value, 0, false, true);
}

bool CMouseTracker::IsStoppedOrPaused() const
{
    // Without transport controls nothing is known to be playing, so the module counts as stopped.
    if (transport == nullptr)
        return true;
    const int state = transport->GetState();
    return state == kTransportStopped || state == kTransportPaused;
}
