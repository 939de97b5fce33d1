/*
 * Connects the engine to the stereo reverb. Create makes the ports and parameters, InitializeRun
 * checks the input format and prepares mReverb, Run sends blocks through it, and ExitRun frees its
 * filter memory. Parameter changes arrive in UpdateParameter, which forwards them to mReverb's
 * setters, between runs as well. mRunning marks the time from a successful InitializeRun to
 * ExitRun, when the gain adjust port may be written and a reset has a tail to clear.
 */
#include "CReverbModule.h"

#include "KdxApi.h"
#include "PortTypes.h"

#include <string>

using sonvia::dsp::Reverb;

namespace {

constexpr int kModuleResetParameter = 14;
constexpr int kTrace = 1;
constexpr int kDebug = 2;

}  // namespace

CReverbModule::CReverbModule(int moduleId) : mModuleId(moduleId) {}

CReverbModule::~CReverbModule() = default;

int CReverbModule::Create()
{
    Log(kTrace, L"Module Create");
    KDX_GetAudioStreamInfo(mAudioStream);
    if (mAudioStream != nullptr)
        mAudioStream->SetMaxListeners(1);
    // The engine has reported why a port or parameter could not be made; the
    // module is unusable without them.
    if (CreatePorts() != 0 || CreateParameters() != 0)
        return 1;
    // Without the reset signal the reverb still works; the engine has logged it.
    KDX_GetParameter(mModuleId, kModuleResetParameter, this, mModuleReset);
    Log(kTrace, L"Done Module Create");
    return 0;
}

// The five ids are stored before they are checked, so if one port fails Destroy still finds and
// removes those that were made.
int CReverbModule::CreatePorts()
{
    mInputLPort = KDX_CreateInputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"InputL");
    mInputRPort = KDX_CreateInputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"InputR");
    mGainAdjustPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"Gain Adjust");
    mOutputLPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"OutputL");
    mOutputRPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"OutputR");
    for (int pid : {mInputLPort, mInputRPort, mGainAdjustPort, mOutputLPort, mOutputRPort})
        if (pid <= 0)
            return 1;
    return 0;
}

int CReverbModule::CreateParameters()
{
    struct Definition {
        // A reference to the member pointer, so the loop below can fill mEnable, mDelay and the
        // others through the table.
        IParameter*& parameter;
        const wchar_t* name;
        float value;
        const wchar_t* description;
    };
    const Definition definitions[] = {
        {mEnable, L"ReverbEnable", 1.0f, L"Enables the reverb filter."},
        {mDelay, L"ReverbDelay", 0.0f, L"Adjusts the overall delay of the reverb."},
        {mGain, L"ReverbGain", 0.0f, L"Adjusts the overall amplitude of the reverb."},
        {mCombT60, L"ReverbCombT60", 400.0f, L"Adjusts the t-60 of the comb filters."},
        {mIntensity, L"ReverbIntensity", 0.0f, L"Adjusts the intensity of the current room."},
    };
    for (const Definition& d : definitions) {
        // The member is assigned after creation has succeeded. Until then it stays null, and
        // IsParameter treats null as no match.
        IParameter* parameter = nullptr;
        if (KDX_CreateParameter(mModuleId, d.name, d.value, this, parameter, true) != 0 || parameter == nullptr)
            return 1;
        parameter->SetDescription(d.description);
        d.parameter = parameter;
    }
    return 0;
}

int CReverbModule::Destroy()
{
    Log(kTrace, L"Module Destroy");
    for (int pid : {mInputLPort, mInputRPort})
        if (pid > 0)
            KDX_DestroyInputPort(pid);
    for (int pid : {mGainAdjustPort, mOutputLPort, mOutputRPort})
        if (pid > 0)
            KDX_DestroyOutputPort(pid);
    // Zeroed ids are skipped by the checks above, so a second Destroy does not remove a port
    // twice.
    mInputLPort = mInputRPort = mGainAdjustPort = mOutputLPort = mOutputRPort = 0;
    Log(kTrace, L"Done Module Destroy");
    return 0;
}

int CReverbModule::InitializeRun()
{
    Log(kTrace, L"Module Initialize");
    // The stream knows no rate until a source has set one; keep the last.
    int sampleRate = mAudioStream != nullptr ? mAudioStream->GetSampleRate() : 0;
    if (sampleRate <= 0)
        sampleRate = mReverb.SampleRate();
    // InputL sets the channel count and block length for the whole module; InputR is just compared
    // with it.
    mChannels = KDX_GetInputPortChannels(mInputLPort);
    const int blockLength = KDX_GetInputPortChannelSize(mInputLPort);

    const int channelsR = KDX_GetInputPortChannels(mInputRPort);
    const int blockLengthR = KDX_GetInputPortChannelSize(mInputRPort);
    if (channelsR != mChannels || blockLengthR != blockLength) {
        // Run reads as many samples and channels from InputR as from InputL.
        KDX_Error(mModuleId, L"InputR (%d channels of %d samples) does not match InputL (%d channels of %d samples).",
                  channelsR, blockLengthR, mChannels, blockLength);
        return 1;
    }
    // An empty message means the length is accepted. Testing it here is what allows the result of
    // Prepare to be ignored below.
    const std::string refusal = Reverb::BlockLengthMessage(blockLength);
    if (!refusal.empty()) {
        KDX_Error(mModuleId, L"%s", toWideString(refusal.c_str(), -1).c_str());
        return 1;
    }

    // Prepare comes before the ports because it allocates the filters and recomputes the values
    // for this rate. If a port then fails, Release gives that memory back.
    mReverb.Prepare(sampleRate, blockLength);
    LogReverbInitialize();
    if (KDX_InitializeOutputPort(mOutputLPort, mChannels, blockLength) != 0 ||
        KDX_InitializeOutputPort(mOutputRPort, mChannels, blockLength) != 0 ||
        KDX_InitializeOutputPort(mGainAdjustPort, 1, 1) != 0 || WriteGainAdjust() != 0) {
        mReverb.Release();
        return 1;
    }
    // Set last, so UpdateParameter does not write to the gain adjust port before it has been
    // initialized.
    mRunning = true;
    Log(kTrace, L"Done Module Initialize");
    return 0;
}

int CReverbModule::Run()
{
    Log(kTrace, L"Module Run");
    for (int channel = 0; channel < mChannels; ++channel) {
        float* inL = nullptr;
        float* inR = nullptr;
        float* outL = nullptr;
        float* outR = nullptr;
        // A failed transfer has stopped the transport and been logged.
        if (KDX_PortReadAddress(mInputLPort, channel, inL) != 0 ||
            KDX_PortReadAddress(mInputRPort, channel, inR) != 0 ||
            KDX_PortWriteAddress(mOutputLPort, channel, outL) != 0 ||
            KDX_PortWriteAddress(mOutputRPort, channel, outR) != 0)
            return 1;
        if (!mReverb.IsEnabled())
            Log(kDebug, L"Enable: off");
        mReverb.Process(inL, inR, outL, outR);
    }
    // The ports are finished after the loop, once the samples of the last channel have been read
    // and written.
    if (KDX_PortReadDone(mInputLPort) != 0 || KDX_PortReadDone(mInputRPort) != 0 ||
        KDX_PortWriteDone(mOutputLPort) != 0 || KDX_PortWriteDone(mOutputRPort) != 0)
        return 1;
    Log(kTrace, L"Done Module Run");
    return 0;
}

int CReverbModule::ExitRun()
{
    Log(kTrace, L"Module Exit");
    // From here on a gain change still updates mReverb but no longer writes the global port. The
    // settings outlive Release and are used again by the next Prepare.
    mRunning = false;
    mReverb.Release();
    Log(kTrace, L"Done Module Exit");
    return 0;
}

// Finds the changed parameter by its id and passes its current value to the reverb. An id that
// matches nothing is ignored and also returns 0.
int CReverbModule::UpdateParameter(int id)
{
    Log(kTrace, L"Update Parameter");
    if (id == kModuleResetParameter && mModuleReset != nullptr) {
        // Only a running reverb holds a tail; the next run starts silent anyway.
        if (mRunning) {
            // Reset clears the delay lines and recomputes the derived values, which is why the
            // full set is logged again.
            mReverb.Reset();
            LogReverbInitialize();
        }
    } else if (IsParameter(mGain, id)) {
        // The setter has to run first, because WriteGainAdjust publishes the value that SetGain
        // computes.
        mReverb.SetGain(mGain->GetParameterValue(0));
        // The global port has storage only while running.
        if (mRunning)
            WriteGainAdjust();
        LogCombOutputGains();
        Log(kDebug, L"Update Gain");
    } else if (IsParameter(mDelay, id)) {
        mReverb.SetDelay(mDelay->GetParameterValue(0));
        LogPreDelay();
        Log(kDebug, L"Update Delay");
    } else if (IsParameter(mEnable, id)) {
        mReverb.SetEnable(mEnable->GetParameterValue(0));
        Log(kDebug, L"Update Enable");
    } else if (IsParameter(mCombT60, id)) {
        mReverb.SetCombT60(mCombT60->GetParameterValue(0));
        LogCombFilters();
        if (KDX_LogPasses(mModuleId, kDebug))
            KDX_Log(mModuleId, kDebug, L"Update t-60 : %f", static_cast<double>(mReverb.CombT60()));
    } else if (IsParameter(mIntensity, id)) {
        // Intensity shifts both the pre-delay and the comb output gains, so both are logged. The
        // gain adjustment depends on the level alone, so the port needs no rewrite.
        mReverb.SetIntensity(mIntensity->GetParameterValue(0));
        LogPreDelay();
        Log(kDebug, L"Update Delay for intensity");
        LogCombOutputGains();
        Log(kDebug, L"Update Gain for intensity");
    }
    return 0;
}

int CReverbModule::WriteGainAdjust()
{
    // The port was initialized with one channel of one sample, so a single local float is the
    // whole block.
    float gainAdjust = mReverb.GainAdjust();
    return KDX_PortWriteChannel(mGainAdjustPort, 0, &gainAdjust);
}

// The null test lets UpdateParameter run safely before CreateParameters has filled the members, or
// after it gave up halfway.
bool CReverbModule::IsParameter(IParameter* parameter, int id)
{
    return parameter != nullptr && parameter->GetParameterID() == id;
}

// KDX_Log takes a format string, so text must not contain a percent sign; messages with values
// call KDX_Log directly.
void CReverbModule::Log(int level, const wchar_t* text) const
{
    if (KDX_LogPasses(mModuleId, level))
        KDX_Log(mModuleId, level, text);
}

void CReverbModule::LogReverbInitialize() const
{
    Log(kTrace, L"Reverb Initialize");
    LogCombOutputGains();
    LogPreDelay();
    LogAllPassFilters();
    LogCombFilters();
    Log(kTrace, L"Done Initialize");
}

void CReverbModule::LogCombOutputGains() const
{
    // Leaving early spares the loop and its formatting when debug messages are filtered out.
    if (!KDX_LogPasses(mModuleId, kDebug))
        return;
    const auto& shift = mReverb.LevelShift();
    KDX_Log(mModuleId, kDebug, L"IntensityAdjustGain: Old: %f, New: %f, Intensity: %f", shift.before, shift.after,
            shift.code);
    // These gains include the sign of the comb, so negative values are normal here.
    for (int i = 0; i < Reverb::kCombCount; ++i)
        KDX_Log(mModuleId, kDebug, L"Gain LevelL: %f, Gain LevelR: %f",
                static_cast<double>(mReverb.CombOutputGain(Reverb::kLeft, i)),
                static_cast<double>(mReverb.CombOutputGain(Reverb::kRight, i)));
}

void CReverbModule::LogPreDelay() const
{
    if (!KDX_LogPasses(mModuleId, kDebug))
        return;
    const auto& shift = mReverb.DelayShift();
    KDX_Log(mModuleId, kDebug, L"IntensityAdjustDelay: Old: %f, New: %f, Intensity: %f", shift.before, shift.after,
            shift.code);
}

void CReverbModule::LogAllPassFilters() const
{
    if (!KDX_LogPasses(mModuleId, kDebug))
        return;
    for (int k = 0; k < Reverb::kAllPassCount; ++k)
        KDX_Log(mModuleId, kDebug, L"AP Filter M: %d, G: %f", mReverb.AllPassDelay(k), mReverb.AllPassGain(k));
}

void CReverbModule::LogCombFilters() const
{
    if (!KDX_LogPasses(mModuleId, kDebug))
        return;
    // Left and right combs share the same delays and loop gains, so one line for each index
    // describes both sides.
    for (int i = 0; i < Reverb::kCombCount; ++i)
        KDX_Log(mModuleId, kDebug, L"Comb Filter M: %d, G: %f", mReverb.CombDelay(i), mReverb.CombGain(i));
}
