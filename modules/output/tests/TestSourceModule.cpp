// A module library for the output tests: two single-buffer outputs, "Left"
// and "Right", carrying TestSignalLeft/Right from sample 0 at every play.
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"
#include "TestSignal.h"

namespace {

// Source whose output depends just on the sample position, so a test can compute the expected
// value of sample n without keeping a reference recording.
class CTestSource : public IModuleBase, public IParameterUpdate {
public:
    explicit CTestSource(int mid) : mMid(mid) {}

    int Create() override
    {
        mLeft = KDX_CreateOutputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"Left");
        mRight = KDX_CreateOutputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"Right");
        KDX_GetAudioStreamInfo(mStream);
        // Zero means success here: both port ids must be positive and the stream must have been
        // found.
        return mLeft > 0 && mRight > 0 && mStream != nullptr ? 0 : 1;
    }
    int Destroy() override { return 0; }

    int InitializeRun() override
    {
        mBlock = mStream->GetAudioBufferSize();
        // Restarting the count makes sample 0 of a new play equal TestSignalLeft(0), which is
        // -0.5.
        mNext = 0;
        return KDX_InitializeOutputPort(mLeft, 1, mBlock) | KDX_InitializeOutputPort(mRight, 1, mBlock);
    }

    int Run() override
    {
        float* left = nullptr;
        float* right = nullptr;
        // Both addresses are obtained before a sample is written, and a failure leaves mNext where
        // it was.
        if (KDX_PortWriteAddress(mLeft, 0, left) != 0 || KDX_PortWriteAddress(mRight, 0, right) != 0)
            return 1;
        for (int i = 0; i < mBlock; ++i) {
            left[i] = TestSignalLeft(mNext + i);
            right[i] = TestSignalRight(mNext + i);
        }
        // Carries the position into the next block: with 256 samples a block, the second one
        // starts at n = 256, where left is 0.0 and right is 0.25.
        mNext += mBlock;
        return KDX_PortWriteDone(mLeft) | KDX_PortWriteDone(mRight);
    }

    int ExitRun() override { return 0; }
    int UpdateParameter(int) override { return 0; }

private:
    int mMid;
    int mLeft = 0;
    int mRight = 0;
    IAudioStream* mStream = nullptr;
    int mBlock = 0;
    long mNext = 0;
};

}  // namespace

SONVIA_MODULE_LIBRARY(CTestSource, L"OutputTestSource", L"Test signal for the output module tests", L"06/01/25")
