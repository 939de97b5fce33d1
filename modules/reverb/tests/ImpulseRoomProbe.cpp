// A stand-in for the room module library (libOrvane) that feeds the reverb a
// known signal: one unit impulse in OutL and OutR at the first sample of the
// second block, silence everywhere else. The first block written to a port
// is faded in by the engine, so the impulse comes after it.
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"

#include <algorithm>

namespace {

// Counted from 0, so 1 is the second block.
constexpr int kImpulseBlock = 1;

// Create makes the ports and fetches the stream, InitializeRun sizes the outputs, and Run writes
// one block to both outputs while discarding its input. The two gain adjust ports are created but
// not read.
class CImpulseRoomProbe : public IModuleBase, public IParameterUpdate {
public:
    explicit CImpulseRoomProbe(int moduleId) : mModuleId(moduleId) {}

    int Create() override
    {
        mAudioIn = KDX_CreateInputPort(mModuleId, PORT_TYPE_RING_BUFFER, L"AudioIn");
        mHeadIn = KDX_CreateInputPort(mModuleId, PORT_TYPE_ISENSE_HT, L"HeadIn");
        mGainAdjustReverb = KDX_CreateInputPort(mModuleId, PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"Gain Adjust Reverb");
        mGainAdjustSource = KDX_CreateInputPort(mModuleId, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Gain Adjust Source");
        mOutL = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"OutL");
        mOutR = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SINGLE_BUFFER, L"OutR");
        KDX_GetAudioStreamInfo(mStream);
        // An id of 0 or less counts as a failed creation, and one such id fails Create.
        for (int pid : {mAudioIn, mHeadIn, mGainAdjustReverb, mGainAdjustSource, mOutL, mOutR})
            if (pid <= 0)
                return 1;
        // InitializeRun dereferences mStream, so a missing stream is refused here.
        return mStream != nullptr ? 0 : 1;
    }

    int Destroy() override
    {
        for (int pid : {mAudioIn, mHeadIn, mGainAdjustReverb, mGainAdjustSource})
            KDX_DestroyInputPort(pid);
        for (int pid : {mOutL, mOutR})
            KDX_DestroyOutputPort(pid);
        return 0;
    }

    int InitializeRun() override
    {
        mBlock = mStream->GetAudioBufferSize();
        // Restarting the count gives every run its impulse at the same sample.
        mBlockIndex = 0;
        // The bool converts to 0 for success and 1 for failure; if OutL fails, OutR is not tried.
        return KDX_InitializeOutputPort(mOutL, 1, mBlock) != 0 || KDX_InitializeOutputPort(mOutR, 1, mBlock) != 0;
    }

    int Run() override
    {
        float* source = nullptr;
        float* head = nullptr;
        // The samples behind these addresses are not used, but the block is still marked as read
        // at the end of Run.
        if (KDX_PortReadAddress(mAudioIn, 0, source) != 0 || KDX_PortReadAddress(mHeadIn, 0, head) != 0)
            return 1;
        for (int pid : {mOutL, mOutR}) {
            float* out = nullptr;
            if (KDX_PortWriteAddress(pid, 0, out) != 0)
                return 1;
            // Clearing the full block first leaves the impulse as the one non-zero sample of a
            // run.
            std::fill(out, out + mBlock, 0.0f);
            if (mBlockIndex == kImpulseBlock)
                out[0] = 1.0f;
            if (KDX_PortWriteDone(pid) != 0)
                return 1;
        }
        // Counted after both outputs are written, so left and right get the impulse in the same
        // block.
        ++mBlockIndex;
        return KDX_PortReadDone(mAudioIn, mBlock) != 0 || KDX_PortReadDone(mHeadIn) != 0;
    }

    int ExitRun() override { return 0; }
    int UpdateParameter(int) override { return 0; }

private:
    int mModuleId;
    IAudioStream* mStream = nullptr;
    int mAudioIn = 0;
    int mHeadIn = 0;
    int mGainAdjustReverb = 0;
    int mGainAdjustSource = 0;
    int mOutL = 0;
    int mOutR = 0;
    int mBlock = 0;
    long mBlockIndex = 0;
};

}  // namespace

SONVIA_MODULE_LIBRARY(CImpulseRoomProbe, L"SphericalHead", L"Impulse source in place of the room, for tests",
                      L"01/01/26")
