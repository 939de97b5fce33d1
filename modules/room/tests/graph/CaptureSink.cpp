// Test stand-in for the output library: the ports and parameters the
// compiled-in graph pins for "sn_output", keeping what arrives in memory.
#include "GraphProbes.h"
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Keeps the stereo signal that arrives at the end of the graph in memory, so that tests can
// compare it sample by sample. InitializeRun empties the capture, each Run appends one block per
// channel, and the probe functions at the end hand out copies and counters. Module and probes meet
// in a single static Capture, and its mutex is held for every access. The samples stay readable
// after a run, until the next one starts.
struct Capture {
    std::mutex mutex;
    std::vector<float> channels[2];
    long blocks = 0;
    int initialized = 0;
    float sentinel = 0.0f;
};

// Created on first use and not owned by a module instance, so the probes need no pointer to one.
Capture& capture()
{
    static Capture c;
    return c;
}

class CCaptureSink : public IModuleBase, public IParameterUpdate {
public:
    explicit CCaptureSink(int moduleId) : moduleId(moduleId) {}

    int Create() override
    {
        inputs[0] = KDX_CreateInputPort(moduleId, PORT_TYPE_SINGLE_BUFFER, L"InputL");
        inputs[1] = KDX_CreateInputPort(moduleId, PORT_TYPE_SINGLE_BUFFER, L"InputR");
        // Receives the parameters that are created but not read later; only the output device is
        // kept, for UpdateParameter.
        IParameter* parameter = nullptr;
        if (KDX_CreateParameter(moduleId, L"Save Output Mode", 0.0f, this, parameter, true) != 0 ||
            KDX_CreateParameter(moduleId, L"Output FileName", L"output", this, parameter, true) != 0 ||
            KDX_CreateParameter(moduleId, L"DeviceNames", L"", this, parameter, true) != 0 ||
            KDX_CreateParameter(moduleId, L"OutputDevice", 0.0f, this, device, true) != 0)
            return 1;
        return inputs[0] > 0 && inputs[1] > 0 ? 0 : 1;
    }

    int Destroy() override
    {
        KDX_DestroyInputPort(inputs[0]);
        KDX_DestroyInputPort(inputs[1]);
        return 0;
    }

    int InitializeRun() override
    {
        // Read anew for each run, as the block size can change between runs.
        block = KDX_GetInputPortChannelSize(inputs[0]);
        std::lock_guard<std::mutex> lock(capture().mutex);
        for (auto& channel : capture().channels) {
            channel.clear();
            // Room for 64 blocks, 131072 samples at 2048 each, so that appending in Run does not
            // allocate within that length and disturb a test that counts allocations.
            channel.reserve(static_cast<size_t>(block) * 64);
        }
        capture().blocks = 0;
        // Counts runs and is therefore not reset with the rest.
        ++capture().initialized;
        return 0;
    }

    int Run() override
    {
        const float* in[2] = {nullptr, nullptr};
        // Both addresses are fetched before anything is stored, so a failed read cannot leave the
        // channels with different lengths.
        for (int c = 0; c < 2; ++c) {
            float* address = nullptr;
            if (KDX_PortReadAddress(inputs[c], 0, address) != 0 || address == nullptr)
                return 1;
            in[c] = address;
        }
        {
            // The samples are copied before the ports are told that reading is done.
            std::lock_guard<std::mutex> lock(capture().mutex);
            for (int c = 0; c < 2; ++c)
                capture().channels[c].insert(capture().channels[c].end(), in[c], in[c] + block);
            ++capture().blocks;
        }
        return KDX_PortReadDone(inputs[0]) != 0 || KDX_PortReadDone(inputs[1]) != 0 ? 1 : 0;
    }

    int ExitRun() override { return 0; }

    int UpdateParameter(int id) override
    {
        // The pointer is null until Create has made this parameter, the last of the four.
        if (device != nullptr && id == device->GetParameterID()) {
            std::lock_guard<std::mutex> lock(capture().mutex);
            capture().sentinel = device->GetParameterValue(0);
        }
        return 0;
    }

private:
    int moduleId;
    int inputs[2] = {0, 0};
    int block = 0;
    IParameter* device = nullptr;
};

}  // namespace

GRAPH_PROBE long CaptureSink_Blocks()
{
    std::lock_guard<std::mutex> lock(capture().mutex);
    return capture().blocks;
}

GRAPH_PROBE int CaptureSink_Initialized()
{
    std::lock_guard<std::mutex> lock(capture().mutex);
    return capture().initialized;
}

// Copies from the start of the run and returns how many samples were written: the smaller of
// capacity and what is held, or 0 for a channel other than 0 and 1.
GRAPH_PROBE long CaptureSink_Copy(int channel, float* destination, long capacity)
{
    std::lock_guard<std::mutex> lock(capture().mutex);
    if (channel < 0 || channel > 1)
        return 0;
    const auto& samples = capture().channels[channel];
    const long count = std::min(capacity, static_cast<long>(samples.size()));
    std::copy(samples.begin(), samples.begin() + count, destination);
    return count;
}

GRAPH_PROBE float CaptureSink_Sentinel()
{
    std::lock_guard<std::mutex> lock(capture().mutex);
    return capture().sentinel;
}

SONVIA_MODULE_LIBRARY(CCaptureSink, L"CaptureSink", L"Capturing sink for room and tracker tests", L"01/01/26")
