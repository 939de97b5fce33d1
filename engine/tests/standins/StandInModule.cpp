// Pass-through stand-ins for the module libraries of the compiled-in graph:
// the same ports and parameters as the real modules, with trivial processing.
// The input stand-in writes a ramp (sample n = n / 1e6), the others copy it
// through, so a test can follow the signal to the output.
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"

#include <vector>

namespace {

// One row of a role's port table. copyFrom counts the non-global input ports in table order, not
// the rows. It is read only for outputs that are neither global, ring buffer nor
// PORT_TYPE_ISENSE_HT; such an output needs an index of 0 or more.
struct PortSpec {
    bool output;
    int type;
    const wchar_t* name;
    int copyFrom;  // index of the input port an output copies; -1: the ramp
};

// items is the total count, including the one that KDX_CreateParameter makes. With items = 4,
// Create adds three more.
struct ParameterSpec {
    const wchar_t* name;
    bool text = false;
    int items = 1;
};

struct Role {
    const wchar_t* factoryName;
    std::vector<PortSpec> ports;
    std::vector<ParameterSpec> parameters;
};

constexpr int kRingBlock = 32768;

// The table that drives everything below: Create, InitializeRun and Run loop over it instead of
// knowing their role. Exactly one STANDIN_ definition picks the contents, and a build without one
// stops at the #error. It is built on first use and then shared by all instances.
const Role& role()
{
    static const Role r =
#if defined(STANDIN_INPUT)
        {L"SourceFileIn",
         {{true, PORT_TYPE_RING_BUFFER, L"Source Out", -1}, {true, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Source Gain Global", -1}},
         {{L"Num Sources"}, {L"Source FullName", true, 3}, {L"Source Loop", false, 4}, {L"Source Delay", false, 4},
          {L"Source Gain", false, 4}, {L"Source Mute", false, 4}, {L"Audio File Channels Out", false, 4},
          {L"Audio File Length Out", false, 4}, {L"Audio File Info", true}, {L"Playlist Info", true},
          {L"Input Reload"}, {L"File Types", true}, {L"LXN Status", true, 2}}};
#elif defined(STANDIN_ROOM)
        {L"SphericalHead",
         {{false, PORT_TYPE_RING_BUFFER, L"AudioIn", -1}, {false, PORT_TYPE_ISENSE_HT, L"HeadIn", -1},
          {false, PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"Gain Adjust Reverb", -1},
          {false, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Gain Adjust Source", -1},
          {true, PORT_TYPE_SINGLE_BUFFER, L"OutL", 0}, {true, PORT_TYPE_SINGLE_BUFFER, L"OutR", 0}},
         {{L"Spherical Head Enable"}, {L"PosX", false, 6}, {L"PosY", false, 6}, {L"PosZ", false, 6},
          {L"SourceUpdate", false, 6}, {L"SourceUpdateSingle"}, {L"NumSources"}, {L"EarPos"},
          {L"ReflecCoeff", false, 7}, {L"MotionRecord"}, {L"MotionPlay"}, {L"MotionClear"}, {L"MotionReset"},
          {L"MotionSerialize", false, 4}, {L"MotionLoop"}, {L"EnableMaxResample"}}};
#elif defined(STANDIN_ROTATION)
        {L"MouseTracker",
         {{true, PORT_TYPE_ISENSE_HT, L"out", -1}, {false, PORT_TYPE_HEAD_TRACK_GLOBAL, L"GlobalIn", -1}},
         {{L"Azimuth"}, {L"Enable"}, {L"MotionPlay"}, {L"MotionRecord"}, {L"MotionLoop"}, {L"MotionClear"},
          {L"MotionData"}, {L"InputGlobalPort"}}};
#elif defined(STANDIN_REVERB)
        {L"ReverbModule",
         {{false, PORT_TYPE_SINGLE_BUFFER, L"InputL", -1}, {false, PORT_TYPE_SINGLE_BUFFER, L"InputR", -1},
          {true, PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"Gain Adjust", -1},
          {true, PORT_TYPE_SINGLE_BUFFER, L"OutputL", 0}, {true, PORT_TYPE_SINGLE_BUFFER, L"OutputR", 1}},
         {{L"ReverbEnable"}, {L"ReverbDelay"}, {L"ReverbGain"}, {L"ReverbCombT60"}, {L"ReverbIntensity"}}};
#elif defined(STANDIN_EQ)
        {L"ToneModule",
         {{false, PORT_TYPE_SINGLE_BUFFER, L"Input", -1}, {false, PORT_TYPE_SINGLE_BUFFER, L"InputR", -1},
          {true, PORT_TYPE_SINGLE_BUFFER, L"Output", 0}, {true, PORT_TYPE_SINGLE_BUFFER, L"OutputR", 1}},
         {{L"ToneEnable"}, {L"BassLevel"}, {L"TrebleLevel"}, {L"BalanceLevel"}}};
#else
#error "choose a stand-in role"
#endif
    return r;
}

// Depends on the numbering in PortTypes.h: types below PORT_TYPE_SOURCE_POSITION count as global.
// Global ports are created like the others, but InitializeRun and Run skip them, so they carry no
// samples here.
bool isGlobal(int type)
{
    return type < PORT_TYPE_SOURCE_POSITION;
}

// Carries out whatever role() describes. Create registers the ports and parameters, InitializeRun
// sizes the outputs, and Run moves one block from the inputs to the outputs.
class CStandIn : public IModuleBase, public IParameterUpdate {
public:
    explicit CStandIn(int mid) : mMid(mid) {}

    int Create() override
    {
        for (const auto& port : role().ports) {
            const int pid = port.output ? KDX_CreateOutputPort(mMid, port.type, port.name)
                                        : KDX_CreateInputPort(mMid, port.type, port.name);
            if (pid <= 0)
                return 1;
            // Pushed in table order, so mPids[i] belongs to ports[i]. InitializeRun and Run rely
            // on that match, which is why global ports get an entry too.
            mPids.push_back(pid);
        }
        for (const auto& spec : role().parameters) {
            IParameter* parameter = nullptr;
            const int result = spec.text ? KDX_CreateParameter(mMid, spec.name, std::wstring(), this, parameter, true)
                                         : KDX_CreateParameter(mMid, spec.name, 0.0f, this, parameter, true);
            if (result != 0)
                return 1;
            for (int item = 1; item < spec.items; ++item) {
                if (spec.text)
                    parameter->AddParameterItem(L"");
                else
                    parameter->AddParameterItem(0.0f);
            }
        }
        // The stream is fetched once, but its block length is read at each InitializeRun, as it
        // can change between plays.
        KDX_GetAudioStreamInfo(mStream);
        return 0;
    }
    int Destroy() override { return 0; }

    int InitializeRun() override
    {
        mBlock = mStream->GetAudioBufferSize();
        // Sized for the whole port table, which is more than the inputs can need. Run can then
        // store its addresses without a bounds check or an allocation.
        mInputs.assign(role().ports.size(), nullptr);
        // Restarts the ramp, so each play begins at sample 0.
        mNext = 0;
        for (size_t i = 0; i < role().ports.size(); ++i) {
            const auto& port = role().ports[i];
            if (!port.output || isGlobal(port.type))
                continue;
            // A ring gets 32768 frames whatever the engine's block length, a PORT_TYPE_ISENSE_HT
            // port a single value, and other ports one engine block.
            const int size = port.type == PORT_TYPE_RING_BUFFER ? kRingBlock : port.type == PORT_TYPE_ISENSE_HT ? 1 : mBlock;
            if (KDX_InitializeOutputPort(mPids[i], 1, size) != 0)
                return 1;
        }
        return 0;
    }

    // Works in three passes: collect the input addresses, write the outputs, then release the
    // inputs. The release has to come last because the outputs are copied straight from the input
    // buffers.
    int Run() override
    {
        const auto& ports = role().ports;
        std::vector<float*>& inputs = mInputs;
        int inputIndex = 0;
        for (size_t i = 0; i < ports.size(); ++i) {
            if (ports[i].output || isGlobal(ports[i].type))
                continue;
            float* address = nullptr;
            if (KDX_PortReadAddress(mPids[i], 0, address) != 0)
                return 1;
            // Counts only the inputs that are read. In the room role AudioIn becomes 0 and HeadIn
            // 1, and the two global inputs take no index, so copyFrom = 0 means AudioIn.
            inputs[static_cast<size_t>(inputIndex++)] = address;
        }
        for (size_t i = 0; i < ports.size(); ++i) {
            const auto& port = ports[i];
            if (!port.output || isGlobal(port.type))
                continue;
            float* out = nullptr;
            if (KDX_PortWriteAddress(mPids[i], 0, out) != 0)
                return 1;
            if (port.type == PORT_TYPE_RING_BUFFER) {
                // The ramp continues from one block to the next. Sample 32768, the first of the
                // second block, is 0.032768, so a value at the output times 1e6 gives the sample's
                // position in the source.
                for (int n = 0; n < kRingBlock; ++n)
                    out[n] = static_cast<float>(mNext++) / 1e6f;
            } else if (port.type == PORT_TYPE_ISENSE_HT) {
                // A constant zero: this output is not copied from an input, although its copyFrom
                // is -1 as well.
                out[0] = 0.0f;
            } else {
                const float* in = inputs[static_cast<size_t>(port.copyFrom)];
                // Copies one engine block even if the input is a ring. The rest of the ring stays
                // for later runs.
                for (int n = 0; n < mBlock; ++n)
                    out[n] = in[n];
            }
            if (KDX_PortWriteDone(mPids[i]) != 0)
                return 1;
        }
        for (size_t i = 0; i < ports.size(); ++i) {
            if (ports[i].output || isGlobal(ports[i].type))
                continue;
            // A ring reader releases just the block it used, so 2048-frame blocks empty a
            // 32768-frame ring in 16 runs. For other types -1 selects the call without a count.
            const int count = ports[i].type == PORT_TYPE_RING_BUFFER ? mBlock : -1;
            if ((count > 0 ? KDX_PortReadDone(mPids[i], count) : KDX_PortReadDone(mPids[i])) != 0)
                return 1;
        }
        return 0;
    }

    int ExitRun() override { return 0; }
    int UpdateParameter(int) override { return 0; }

private:
    int mMid;
    std::vector<int> mPids;
    std::vector<float*> mInputs;
    IAudioStream* mStream = nullptr;
    int mBlock = 2048;
    long mNext = 0;
};

}  // namespace

SONVIA_MODULE_LIBRARY(CStandIn, role().factoryName, L"Pass-through stand-in for tests", L"01/01/26")
