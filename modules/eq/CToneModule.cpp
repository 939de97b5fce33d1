/*
 * Connects the tone control to the engine through four ports and four parameters. Create makes
 * them, InitializeRun reads the block format and prepares the filters, Run moves one block per
 * channel through mTone, ExitRun frees the filter histories and Destroy removes the ports.
 * UpdateParameter passes new values to mTone, which keeps them from one run to the next. The
 * engine callbacks and the two creation helpers return 0 for success and 1 for failure.
 */
#include "CToneModule.h"

#include "KdxApi.h"
#include "PortTypes.h"

namespace {

constexpr int kTrace = 1;
constexpr int kDebug = 2;

}  // namespace

CToneModule::CToneModule(int moduleId) : mModuleId(moduleId) {}

CToneModule::~CToneModule() = default;

int CToneModule::Create()
{
    Log(kTrace, L"Module Create");
    KDX_GetAudioStreamInfo(mAudioStream);
    // The engine has reported why a port or parameter could not be made; the
    // module is unusable without them.
    if (CreatePorts() != 0 || CreateParameters() != 0)
        return 1;
    Log(kDebug, L"Done Module Create");
    return 0;
}

int CToneModule::CreatePorts()
{
    mInputPort = KDX_CreateInputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"Input");
    mInputRPort = KDX_CreateInputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"InputR");
    mOutputPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"Output");
    mOutputRPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"OutputR");
    // An id of zero or less means that the port was not made. Ports that were made keep their ids
    // even when this fails, so Destroy can still remove them.
    for (int pid : {mInputPort, mInputRPort, mOutputPort, mOutputRPort})
        if (pid <= 0)
            return 1;
    return 0;
}

int CToneModule::CreateParameters()
{
    // Holds a reference to the member pointer, so the loop below can fill in each member although
    // the table itself is const.
    struct Definition {
        IParameter*& parameter;
        const wchar_t* name;
        const wchar_t* description;
    };
    const Definition definitions[] = {
        {mEnable, L"ToneEnable", L"Enable or Disables the Tone control filters."},
        {mBassLevel, L"BassLevel", L"Controls the level of the Bass."},
        {mTrebleLevel, L"TrebleLevel", L"Controls the level of the Treble."},
        {mBalanceLevel, L"BalanceLevel", L"Controls the Left/Right balance."},
    };
    for (const Definition& d : definitions) {
        IParameter* parameter = nullptr;
        if (KDX_CreateParameter(mModuleId, d.name, 0.0f, this, parameter, true) != 0 || parameter == nullptr)
            return 1;
        parameter->SetDescription(d.description);
        // Stored only after success. The members start as null and IsParameter answers false for
        // null, so an update that comes before this line is ignored.
        d.parameter = parameter;
    }
    return 0;
}

int CToneModule::Destroy()
{
    Log(kTrace, L"Module Destroy");
    for (int pid : {mInputPort, mInputRPort})
        if (pid > 0)
            KDX_DestroyInputPort(pid);
    for (int pid : {mOutputPort, mOutputRPort})
        if (pid > 0)
            KDX_DestroyOutputPort(pid);
    // Zero marks a port as absent, so a repeated Destroy does not remove the same id twice.
    mInputPort = mInputRPort = mOutputPort = mOutputRPort = 0;
    Log(kDebug, L"Done Module Destroy");
    return 0;
}

int CToneModule::InitializeRun()
{
    Log(kTrace, L"Module Initialize");
    // Input sets the format for all four ports: Run uses this one channel count and block length
    // throughout, which is why InputR is checked against them.
    mChannels = KDX_GetInputPortChannels(mInputPort);
    mBlockLength = KDX_GetInputPortChannelSize(mInputPort);
    const int channelsR = KDX_GetInputPortChannels(mInputRPort);
    const int blockLengthR = KDX_GetInputPortChannelSize(mInputRPort);
    if (channelsR != mChannels || blockLengthR != mBlockLength) {
        // Run reads as many samples and channels from InputR as from Input.
        KDX_Error(mModuleId, L"InputR (%d channels of %d samples) does not match Input (%d channels of %d samples).",
                  channelsR, blockLengthR, mChannels, mBlockLength);
        return 1;
    }
    // The stream knows no rate until a source has set one; keep the last.
    const int sampleRate = mAudioStream != nullptr ? mAudioStream->GetSampleRate() : 0;
    // Without a rate from the stream, mTone keeps the one it has, 44100 Hz before the first run.
    // Prepare also silences the histories, so a run does not begin with the tail of the previous
    // one.
    mTone.Prepare(sampleRate > 0 ? sampleRate : mTone.SampleRate(), mChannels);
    // The engine reports a channel count or block length it cannot hold.
    if (KDX_InitializeOutputPort(mOutputPort, mChannels, mBlockLength) != 0 ||
        KDX_InitializeOutputPort(mOutputRPort, mChannels, mBlockLength) != 0) {
        // The run will not start, so the histories just made are given back.
        mTone.Release();
        return 1;
    }
    Log(kDebug, L"Done Module Initialize");
    return 0;
}

int CToneModule::Run()
{
    for (int channel = 0; channel < mChannels; ++channel) {
        float* inL = nullptr;
        float* inR = nullptr;
        float* outL = nullptr;
        float* outR = nullptr;
        // A failed transfer has stopped the transport and been logged.
        if (KDX_PortReadAddress(mInputPort, channel, inL) != 0 ||
            KDX_PortReadAddress(mInputRPort, channel, inR) != 0 ||
            KDX_PortWriteAddress(mOutputPort, channel, outL) != 0 ||
            KDX_PortWriteAddress(mOutputRPort, channel, outR) != 0)
            return 1;
        // With the tone control disabled this still has to be called, since it then copies the
        // input to the output.
        mTone.Process(channel, inL, inR, outL, outR, mBlockLength);
    }
    // The ports are released once, after the loop, because the addresses of every channel belong
    // to the same block. The first failure skips the remaining calls.
    if (KDX_PortReadDone(mInputPort) != 0 || KDX_PortReadDone(mInputRPort) != 0 ||
        KDX_PortWriteDone(mOutputPort) != 0 || KDX_PortWriteDone(mOutputRPort) != 0)
        return 1;
    return 0;
}

int CToneModule::ExitRun()
{
    Log(kTrace, L"Module Exit");
    // Only the histories go; levels, gains and sample rate stay for the next run.
    mTone.Release();
    Log(kTrace, L"Done Module Exit");
    return 0;
}

int CToneModule::UpdateParameter(int id)
{
    // An id that matches none of the four parameters changes nothing and still returns 0.
    Log(kTrace, L"Update Parameter");
    // Levels are designed for the current rate: 44100 Hz until the first run.
    if (IsParameter(mEnable, id))
        mTone.SetEnable(mEnable->GetParameterValue(0));
    else if (IsParameter(mBassLevel, id))
        mTone.SetBassLevel(mBassLevel->GetParameterValue(0));
    else if (IsParameter(mTrebleLevel, id))
        mTone.SetTrebleLevel(mTrebleLevel->GetParameterValue(0));
    else if (IsParameter(mBalanceLevel, id))
        mTone.SetBalanceLevel(mBalanceLevel->GetParameterValue(0));
    Log(kTrace, L"Done Update Parameter");
    return 0;
}

bool CToneModule::IsParameter(IParameter* parameter, int id)
{
    return parameter != nullptr && parameter->GetParameterID() == id;
}

void CToneModule::Log(int level, const wchar_t* text) const
{
    if (KDX_LogPasses(mModuleId, level))
        KDX_Log(mModuleId, level, text);
}
