// Test stand-in for the decoder input library: the ports and parameters the
// compiled-in graph pins for "sn_input", and blocks of silence with clicks
// that a test lets through one permit at a time.
#include "GraphProbes.h"
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

// State shared by the exported functions, which a test calls, and the module, which the engine
// runs. The mutex guards every field; changed is signalled when permits are added or the gate
// opens.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int channels = 1;
    int clickChannel = 0;
    long clickFrame = -1;
    long clickPeriod = 0;
    int permits = 0;
    bool open = false;
    float sentinel = 0.0f;
};

Gate& gate()
{
    // One instance for the whole library, so the exported functions and the module see the same
    // gate.
    static Gate g;
    return g;
}

// A test that fails to permit a block must not hang the render thread.
constexpr auto kLongestWait = std::chrono::seconds(20);

// Input Reload is the one whose value is used; changes to the others are accepted and ignored.
const wchar_t* const kParameters[] = {
    L"Num Sources", L"Source FullName", L"Source Loop", L"Source Delay", L"Source Gain",
    L"Source Mute", L"Audio File Channels Out", L"Audio File Length Out", L"Audio File Info",
    L"Playlist Info", L"Input Reload", L"File Types", L"LXN Status"};

class CStepSource : public IModuleBase, public IParameterUpdate {
public:
    explicit CStepSource(int moduleId) : moduleId(moduleId) {}

    int Create() override
    {
        sourceOut = KDX_CreateOutputPort(moduleId, PORT_TYPE_RING_BUFFER, L"Source Out");
        gainOut = KDX_CreateOutputPort(moduleId, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Source Gain Global");
        for (const wchar_t* name : kParameters) {
            IParameter* parameter = nullptr;
            // All parameters start at 0 with this object as their listener, and one that cannot be
            // created fails the whole module.
            if (KDX_CreateParameter(moduleId, name, 0.0f, this, parameter, true) != 0)
                return 1;
            // Kept so that UpdateParameter can recognise its id and read its value.
            if (std::wstring(name) == L"Input Reload")
                reload = parameter;
        }
        KDX_GetAudioStreamInfo(stream);
        return sourceOut > 0 && gainOut > 0 ? 0 : 1;
    }

    int Destroy() override
    {
        KDX_DestroyOutputPort(sourceOut);
        KDX_DestroyOutputPort(gainOut);
        return 0;
    }

    int InitializeRun() override
    {
        // The rate a decoded file would bring.
        stream->SetSampleRate(44100);
        block = stream->GetAudioBufferSize();
        // Click positions count from the start of each run, not from the first run.
        frame = 0;
        std::lock_guard<std::mutex> lock(gate().mutex);
        // Copied once per run, so the channel count that Run writes matches the port initialised
        // here even when a test configures the source again meanwhile.
        channels = gate().channels;
        return KDX_InitializeOutputPort(sourceOut, channels, block);
    }

    int Run() override
    {
        long clickFrame = -1;
        long clickPeriod = 0;
        int clickChannel = 0;
        {
            std::unique_lock<std::mutex> lock(gate().mutex);
            // Waits for a permit or an open gate. When the time runs out the block is rendered all
            // the same, without a permit.
            gate().changed.wait_for(lock, kLongestWait, [] { return gate().open || gate().permits > 0; });
            // The test keeps the count from going below zero when the gate is open or the wait
            // timed out.
            if (gate().permits > 0)
                --gate().permits;
            // Copied under the lock, so the samples can be written without holding it.
            clickFrame = gate().clickFrame;
            clickPeriod = gate().clickPeriod;
            clickChannel = gate().clickChannel;
        }
        for (int channel = 0; channel < channels; ++channel) {
            float* out = nullptr;
            if (KDX_PortWriteAddress(sourceOut, channel, out) != 0 || out == nullptr)
                return 1;
            for (int n = 0; n < block; ++n) {
                // Position since the start of the run. With clickFrame 100 and clickPeriod 1000,
                // blocks of 2048 click at 100 and 1100 in the first block and at n = 52 in the
                // second, which is frame 2100. A negative clickFrame gives silence.
                const long at = frame + n;
                const bool click = channel == clickChannel && clickFrame >= 0 && at >= clickFrame &&
                                   (clickPeriod > 0 ? (at - clickFrame) % clickPeriod == 0 : at == clickFrame);
                out[n] = click ? 1.0f : 0.0f;
            }
        }
        // Advanced only after every channel is written, because all channels of a block share the
        // same positions.
        frame += block;
        return KDX_PortWriteDone(sourceOut);
    }

    int ExitRun() override { return 0; }

    int UpdateParameter(int id) override
    {
        if (reload != nullptr && id == reload->GetParameterID()) {
            // The engine delivers the change while a test may be polling StepSource_Sentinel,
            // hence the lock.
            std::lock_guard<std::mutex> lock(gate().mutex);
            gate().sentinel = reload->GetParameterValue(0);
        }
        return 0;
    }

private:
    int moduleId;
    int sourceOut = 0;
    int gainOut = 0;
    IAudioStream* stream = nullptr;
    IParameter* reload = nullptr;
    int channels = 1;
    int block = 2048;
    long frame = 0;
};

}  // namespace

GRAPH_PROBE void StepSource_Configure(int channels, int clickChannel, long clickFrame, long clickPeriod)
{
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().channels = channels;
    gate().clickChannel = clickChannel;
    gate().clickFrame = clickFrame;
    gate().clickPeriod = clickPeriod;
    // Permits left from an earlier run would let blocks through before the test asks for them.
    gate().permits = 0;
    gate().open = false;
}

GRAPH_PROBE void StepSource_Permit(int blocks)
{
    {
        std::lock_guard<std::mutex> lock(gate().mutex);
        // Added to what is left, so permits granted before the source reaches the gate are not
        // lost.
        gate().permits += blocks;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    gate().changed.notify_all();
}

GRAPH_PROBE void StepSource_Open()
{
    {
        std::lock_guard<std::mutex> lock(gate().mutex);
        // Stays open until the next configure call; Run then no longer needs permits.
        gate().open = true;
    }
    gate().changed.notify_all();
}


GRAPH_PROBE float StepSource_Sentinel()
{
    std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().sentinel;
}

SONVIA_MODULE_LIBRARY(CStepSource, L"SourceFileIn", L"Step source for room and tracker tests", L"01/01/26")
