// Modules for render tests: a source writing a sample counter into a ring
// buffer in blocks of 32768 frames, a pass module reading it in engine blocks
// and writing two single buffers, and a sink recording what it reads.
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"

#include "FlowProbe.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSourceBlock = 32768;

std::mutex gMutex;
// Guarded by gMutex, as is gFailPhase. The sink's run time is atomic instead, so that Run can read
// it and sleep without holding the lock.
FlowRecord gRecord;
// How long the sink's Run takes, as a module with real work would.
std::atomic<long> gSinkRunMicroseconds{0};
std::map<int, int> gFailPhase;  // mid -> 1 initialize, 2 run, 3 exit

long currentThread()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// Returns 1 and reports an error if the test asked this module to fail in this phase, otherwise 0.
// It takes gMutex itself, and the mutex is not recursive, so callers must have released it. Run is
// phase 2 here, although the call record logs it as 0.
int failure(int mid, int phase)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gFailPhase.find(mid);
    if (found == gFailPhase.end() || found->second != phase)
        return 0;
    KDX_Error(mid, L"Flow module told to fail in phase %d", phase);
    return 1;
}

// Runs at the start of Run, before the failure check, so a Run that is told to fail still appears
// in the record.
void noteThread(int mid)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRecord.threads[mid] = currentThread();
    gRecord.calls.push_back({mid, 0});
}

// One class for three roles, chosen at compile time: FLOW_SOURCE fills the ring, FLOW_PASS splits
// it into a left copy and a negated right copy, and otherwise it is the recording sink. The sign
// flip lets a test tell the two channels apart.
class CFlowModule : public IModuleBase, public IParameterUpdate {
public:
    explicit CFlowModule(int mid) : mMid(mid) {}

    int Create() override
    {
#if defined(FLOW_SOURCE)
        mOut[0] = KDX_CreateOutputPort(mMid, PORT_TYPE_RING_BUFFER, L"Samples");
        return mOut[0] > 0 ? 0 : 1;
#elif defined(FLOW_PASS)
        mIn[0] = KDX_CreateInputPort(mMid, PORT_TYPE_RING_BUFFER, L"Samples");
        mOut[0] = KDX_CreateOutputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"Left");
        mOut[1] = KDX_CreateOutputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"Right");
        return mIn[0] > 0 && mOut[0] > 0 && mOut[1] > 0 ? 0 : 1;
#else
        mIn[0] = KDX_CreateInputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"Left");
        mIn[1] = KDX_CreateInputPort(mMid, PORT_TYPE_SINGLE_BUFFER, L"Right");
        return mIn[0] > 0 && mIn[1] > 0 ? 0 : 1;
#endif
    }
    int Destroy() override { return 0; }

    int InitializeRun() override
    {
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gRecord.calls.push_back({mMid, 1});
        }
        if (failure(mMid, 1))
            return 1;
        IAudioStream* stream = nullptr;
        KDX_GetAudioStreamInfo(stream);
        // Read again at each start, since the block length may differ from the last run. Resetting
        // mNext makes the source's counter begin at 0 again.
        mBlock = stream->GetAudioBufferSize();
        mNext = 0;
#if defined(FLOW_SOURCE)
        return KDX_InitializeOutputPort(mOut[0], 1, kSourceBlock);
#elif defined(FLOW_PASS)
        // The source must have sized the ring before this runs. Any other size than kSourceBlock
        // fails the start.
        if (KDX_GetInputPortChannelSize(mIn[0]) != kSourceBlock)
            return 1;
        // The bitwise or initialises the second port even when the first one fails, and still
        // gives a nonzero result if either did.
        return KDX_InitializeOutputPort(mOut[0], 1, mBlock) | KDX_InitializeOutputPort(mOut[1], 1, mBlock);
#else
        return 0;
#endif
    }

    int Run() override
    {
        noteThread(mMid);
        if (failure(mMid, 2))
            return 1;
#if defined(FLOW_SOURCE)
        float* out = nullptr;
        if (KDX_PortWriteAddress(mOut[0], 0, out) != 0)
            return 1;
        // The counter carries on across blocks: the first Run writes 0 to 32767, the second starts
        // at 32768. A lost or repeated block therefore shows as a jump in the recorded samples.
        for (int n = 0; n < kSourceBlock; ++n)
            out[n] = static_cast<float>(mNext++);
        return KDX_PortWriteDone(mOut[0]);
#elif defined(FLOW_PASS)
        float* in = nullptr;
        float* left = nullptr;
        float* right = nullptr;
        if (KDX_PortReadAddress(mIn[0], 0, in) || KDX_PortWriteAddress(mOut[0], 0, left) ||
            KDX_PortWriteAddress(mOut[1], 0, right))
            return 1;
        for (int n = 0; n < mBlock; ++n) {
            left[n] = in[n];
            right[n] = -in[n];
        }
        // Just mBlock frames of the ring are released, not the whole source block. With blocks of
        // 2048 frames, one source block lasts for 32768 / 2048 = 16 runs.
        return KDX_PortReadDone(mIn[0], mBlock) | KDX_PortWriteDone(mOut[0]) | KDX_PortWriteDone(mOut[1]);
#else
        float* left = nullptr;
        float* right = nullptr;
        if (KDX_PortReadAddress(mIn[0], 0, left) || KDX_PortReadAddress(mIn[1], 0, right))
            return 1;
        // Sleeps before taking gMutex, so that a slow sink does not hold up a test polling
        // FlowProbe_Blocks.
        if (const long busy = gSinkRunMicroseconds.load(); busy > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(busy));
        {
            std::lock_guard<std::mutex> lock(gMutex);
            // Samples are kept only while a whole block fits the reserved capacity, so the vectors
            // do not reallocate during rendering. With room for 5000 frames exactly and blocks of
            // 2048, two blocks are stored. Later blocks are dropped but still counted.
            if (gRecord.left.size() + static_cast<size_t>(mBlock) <= gRecord.left.capacity()) {
                gRecord.left.insert(gRecord.left.end(), left, left + mBlock);
                gRecord.right.insert(gRecord.right.end(), right, right + mBlock);
            }
            ++gRecord.blocks;
        }
        return KDX_PortReadDone(mIn[0]) | KDX_PortReadDone(mIn[1]);
#endif
    }

    int ExitRun() override
    {
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gRecord.calls.push_back({mMid, 3});
        }
        return failure(mMid, 3);
    }
    int UpdateParameter(int) override { return 0; }

private:
    int mMid;
    int mIn[2] = {0, 0};
    int mOut[2] = {0, 0};
    int mBlock = 2048;
    long mNext = 0;
};

}  // namespace

SONVIA_MODULE_LIBRARY(CFlowModule, FLOW_NAME, L"Render test module", L"01/01/26")

SONVIA_MODULE_ENTRY void FlowProbe_Reset(size_t capacity)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRecord = FlowRecord();
    gSinkRunMicroseconds = 0;
    gRecord.left.reserve(capacity);
    gRecord.right.reserve(capacity);
    gFailPhase.clear();
}

SONVIA_MODULE_ENTRY void FlowProbe_Fail(int mid, int phase)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gFailPhase[mid] = phase;
}

// Returns a copy and leaves the record in place, so a second call sees the same data plus whatever
// was added since. FlowProbe_Reset is what empties it.
SONVIA_MODULE_ENTRY FlowRecord FlowProbe_Take()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gRecord;
}

SONVIA_MODULE_ENTRY void FlowProbe_SetSinkRunTime(long microseconds)
{
    gSinkRunMicroseconds = microseconds;
}

SONVIA_MODULE_ENTRY long FlowProbe_Blocks()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gRecord.blocks;
}
