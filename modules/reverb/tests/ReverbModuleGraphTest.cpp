// The reverb module library in the engine's compiled-in graph, fed by the
// impulse probe in place of the room and saved by the output module.
#include "CompiledGraph.h"
#include "IInfoIterator.h"
#include "IModuleInfo.h"
#include "IPortInfo.h"
#include "IRenderGraphBuilder.h"
#include "KdxPorts.h"
#include "Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using sonvia::dsp::Reverb;

constexpr int kRate = 44100;
// Ids from here to kOutputDevice are parameters, reached through the editor or the session's
// Value; kRoomGainAdjustInput is a port id instead.
constexpr int kRuntimeError = 13;
constexpr int kModuleReset = 14;
constexpr int kReverbEnable = 400;
constexpr int kReverbDelay = 401;
constexpr int kReverbGain = 402;
constexpr int kReverbCombT60 = 403;
constexpr int kReverbIntensity = 404;
constexpr int kToneEnable = 500;
constexpr int kSaveOutputMode = 600;
constexpr int kOutputDevice = 603;
constexpr int kRoomGainAdjustInput = 5;
// Three lengths of the reverb's longest delay: every line wraps.
constexpr long kFrames = 3 * Reverb::kMaxDelaySamples;

// The probe has the same file name as the library it replaces, so it sits in a subfolder of its
// own.
std::string ProbePath()
{
    return EngineFolders::ExecutableFolder() + "/reverbtest/libOrvane.so";
}

// The reverb's items; the defaults are those the compiled-in graph pins.
struct Settings {
    // The tables below fill these fields by position (enable, delay, gain, T60, intensity), so a
    // change of order would silently change the cases.
    float enable = 1.0f;
    float delayMs = 0.0f;
    float gainDb = -15.0f;
    float t60Ms = 200.0f;
    float intensity = 0.0f;
};

// Writes all five items, defaults included, so a session used for several cases keeps nothing from
// the one before.
void Apply(CompiledGraph& session, const Settings& s)
{
    IParameterEditor& editor = session.Editor();
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kReverbEnable, s.enable, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kReverbDelay, s.delayMs, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kReverbGain, s.gainDb, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kReverbCombT60, s.t60Ms, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kReverbIntensity, s.intensity, 0, false));
}

// What the probe's impulse (at the first sample of the second block) gives
// through the reverb core alone.
StereoSignal ImpulseThroughCore(const Settings& s, int blockLength, long frames)
{
    Reverb reverb;
    // A new Reverb starts with 0 dB and a T60 of 400 ms, unlike Settings, so each item has to be
    // handed over for the two sides to be comparable.
    reverb.SetEnable(s.enable);
    reverb.SetDelay(s.delayMs);
    reverb.SetGain(s.gainDb);
    reverb.SetCombT60(s.t60Ms);
    reverb.SetIntensity(s.intensity);
    EXPECT_EQ(sonvia::dsp::ReverbBlockCheck::Accepted, reverb.Prepare(kRate, blockLength));
    // Rounds up to whole blocks, since Process takes nothing shorter: 5000 frames in blocks of
    // 2048 become 3 blocks, 6144 samples.
    const long blocks = (frames + blockLength - 1) / blockLength;
    std::vector<float> in(static_cast<size_t>(blocks * blockLength), 0.0f);
    // The same position as in the probe. It needs frames to be greater than blockLength, or the
    // index would fall outside the buffer.
    in[static_cast<size_t>(blockLength)] = 1.0f;
    StereoSignal out{std::vector<float>(in.size()), std::vector<float>(in.size()), kRate};
    // Both sides get the same input, as the probe writes the same impulse to OutL and OutR.
    for (size_t start = 0; start < in.size(); start += static_cast<size_t>(blockLength))
        reverb.Process(&in[start], &in[start], &out.left[start], &out.right[start]);
    return out;
}

// Compares the first count samples of both channels, with scale applied to the expected ones. A
// failed ASSERT leaves this helper, but the calling test goes on.
void ExpectSamplesNear(const StereoSignal& expected, const StereoSignal& actual, size_t count, double scale = 1.0)
{
    ASSERT_GE(actual.left.size(), count);
    ASSERT_GE(expected.left.size(), count);
    for (size_t n = 0; n < count; ++n) {
        ASSERT_NEAR(scale * expected.left[n], actual.left[n], 1e-6) << "left sample " << n;
        ASSERT_NEAR(scale * expected.right[n], actual.right[n], 1e-6) << "right sample " << n;
    }
}

class ReverbGraph : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
    // ready session.
    void SetUp() override { ASSERT_TRUE(session.Ready()); }

    // GoogleTest builds a new fixture for each test, so parameter changes made in one test do not
    // reach this object in the next.
    CompiledGraph session{GraphLibraries{{"libReverb.so"}, {{"libOrvane.so", ProbePath()}}}};
};

TEST_F(ReverbGraph, RegistersPortsAndParametersUnderThePinnedIds)
{
    IRenderGraphBuilder* graph = session.Engine().GetGraphBuilder();
    bool found = false;
    IInfoIterator<IModuleFactoryInfo*>* factories = graph->GetModuleFactories();
    for (factories->First(); !factories->IsDone(); factories->Next()) {
        if (factories->GetCurrent()->GetLibraryName() != L"libReverb.so")
            continue;
        found = true;
        EXPECT_EQ(L"ReverbModule", factories->GetCurrent()->GetModuleName());
        EXPECT_EQ(L"Filters L/R audio with an IIR reverb model", factories->GetCurrent()->GetDescription());
    }
    EXPECT_TRUE(found);

    // One expected port. The type is compared with GetPortNumber and also decides whether the port
    // must be global: types below 8 are, so Gain Adjust with 3 is global and the audio ports with
    // 10 are not.
    struct PortRow {
        bool output;
        int pid;
        const wchar_t* name;
        int type;
        int connection;
    };
    const PortRow ports[] = {
        {false, 10, L"InputL", 10, 7},       {false, 11, L"InputR", 10, 8},  {true, 12, L"Gain Adjust", 3, 0},
        {true, 13, L"OutputL", 10, 15}, {true, 14, L"OutputR", 10, 16},
    };
    for (const PortRow& row : ports) {
        // 4 is the reverb's module id in this graph, the same one the refusal test looks for in
        // the log as MID=4.
        IInfoIterator<IPortInfo*>* listed = row.output ? graph->GetOutputPorts(4) : graph->GetInputPorts(4);
        IPortInfo* port = nullptr;
        for (listed->First(); !listed->IsDone(); listed->Next())
            if (listed->GetCurrent()->GetPID() == row.pid)
                port = listed->GetCurrent();
        // The pointer stays null when no listed port has the id; stopping here keeps the lines
        // below from dereferencing it.
        ASSERT_NE(nullptr, port) << "PID " << row.pid;
        // STREQ compares the characters; EXPECT_EQ on two wchar_t pointers would compare
        // addresses.
        EXPECT_STREQ(row.name, port->GetName());
        EXPECT_EQ(row.type, port->GetPortNumber()) << Narrow(row.name);
        EXPECT_EQ(row.type < 8, port->IsGlobal()) << Narrow(row.name);
        EXPECT_EQ(row.connection, port->GetConnection()) << Narrow(row.name);
    }

    struct ParameterRow {
        int id;
        const wchar_t* name;
        float item;
        const wchar_t* description;
    };
    const ParameterRow parameters[] = {
        {400, L"ReverbEnable", 1.0f, L"Enables the reverb filter."},
        {401, L"ReverbDelay", 0.0f, L"Adjusts the overall delay of the reverb."},
        {402, L"ReverbGain", -15.0f, L"Adjusts the overall amplitude of the reverb."},
        {403, L"ReverbCombT60", 200.0f, L"Adjusts the t-60 of the comb filters."},
        {404, L"ReverbIntensity", 0.0f, L"Adjusts the intensity of the current room."},
    };
    IInfoIterator<IParameterInfo*>* listed = session.Editor().GetParameters(4);
    // The exact count catches an additional parameter, which the search by id below would not
    // notice.
    EXPECT_EQ(5, listed->GetCount());
    for (const ParameterRow& row : parameters) {
        IParameterInfo* parameter = nullptr;
        for (listed->First(); !listed->IsDone(); listed->Next())
            if (listed->GetCurrent()->GetParameterID() == row.id)
                parameter = listed->GetCurrent();
        ASSERT_NE(nullptr, parameter) << "id " << row.id;
        EXPECT_STREQ(row.name, parameter->GetParameterName());
        EXPECT_STREQ(row.description, parameter->GetParameterDescription());
        EXPECT_EQ(1, parameter->GetParameterItemCount());
        // Exact comparison is fine, as 1, 0, -15 and 200 are all representable in a float.
        EXPECT_EQ(row.item, parameter->GetParameterValue(0)) << Narrow(row.name);
    }
}

struct ResponseCase {
    int blockLength;
    Settings settings;
    int firstOnset;  // samples after the impulse
    int streamRate = kRate;  // 0: no source has set one
};

std::ostream& operator<<(std::ostream& os, const ResponseCase& c)
{
    return os << "block " << c.blockLength << ", gain " << c.settings.gainDb << " dB, delay " << c.settings.delayMs
              << " ms, intensity " << c.settings.intensity << ", stream rate " << c.streamRate;
}

// ReverbGraph already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class ReverbGraphResponse : public ReverbGraph, public ::testing::WithParamInterface<ResponseCase> {};

// Renders the probe's impulse through the graph and compares it with the core run directly at the
// same settings. The checks that follow look at the output itself, so an error shared by graph and
// core can still be found.
TEST_P(ReverbGraphResponse, ImpulseGetsTheCoreResponse)
{
    const ResponseCase c = GetParam();
    Apply(session, c.settings);
    const StereoSignal out = session.Render(kFrames, c.streamRate, c.blockLength);
    // The core runs at kRate even when the case sets no stream rate, which is how the fallback to
    // 44100 Hz is tested.
    const StereoSignal expected = ImpulseThroughCore(c.settings, c.blockLength, kFrames);
    ExpectSamplesNear(expected, out, kFrames);

    // Dry impulse, silence, then the shortest comb arrives first, with its sign.
    const size_t impulse = static_cast<size_t>(c.blockLength);
    // For the first case the impulse is at sample 2048 and the onset at 2048 + 1323 = 3371.
    const size_t onset = impulse + static_cast<size_t>(c.firstOnset);
    EXPECT_EQ(1.0f, out.left[impulse]);
    // Exact zero is expected, because no comb has delivered anything yet and the dry input is
    // silent.
    for (size_t n = impulse + 1; n < onset; ++n)
        ASSERT_EQ(0.0f, out.left[n]) << "sample " << n;
    // The two sides start with opposite signs, so exchanged channels would fail here.
    EXPECT_LT(out.left[onset], 0.0f);
    EXPECT_GT(out.right[onset], 0.0f);
}

// The second term of firstOnset is the pre-delay in samples, ms * 44.1 without the fraction: 20 ms
// give 882, 34.25 ms give 1510 and 62.5 ms give 2756. In a block of 2048 that last value is cut to
// 2048, while a block of 8192 keeps it whole.
INSTANTIATE_TEST_SUITE_P(
    Table, ReverbGraphResponse,
    ::testing::Values(ResponseCase{2048, Settings{}, 1323},
                      ResponseCase{256, Settings{}, 1323},
                      ResponseCase{1024, Settings{1.0f, 20.0f, -15.0f, 200.0f, 0.0f}, 1323 + 882},
                      // +6 dB counts as 4.002 dB; 0.21 is stronger: 20 ms become 34.25 ms.
                      ResponseCase{4096, Settings{1.0f, 20.0f, 6.0f, 300.0f, 0.21f}, 1323 + 1510},
                      ResponseCase{8192, Settings{1.0f, 62.5f, -15.0f, 200.0f, 0.0f}, 1323 + 2756},
                      // A pre-delay never exceeds one block.
                      ResponseCase{2048, Settings{1.0f, 62.5f, -15.0f, 200.0f, 0.0f}, 1323 + 2048},
                      // Without a stream rate the reverb keeps 44100 Hz.
                      ResponseCase{2048, Settings{}, 1323, 0}));

// Values on both sides of 1 are tried, so neither a test for non-zero nor one for a threshold
// would pass. The copy has to be exact, hence equality without a tolerance.
TEST_F(ReverbGraph, CopiesTheInputUnlessTheEnableIsExactlyOne)
{
    for (float enable : {0.5f, 0.0f, 2.0f}) {
        Settings settings;
        settings.enable = enable;
        Apply(session, settings);
        const StereoSignal out = session.Render(kFrames, kRate, 2048);
        ASSERT_GE(out.left.size(), static_cast<size_t>(kFrames));
        for (size_t n = 0; n < static_cast<size_t>(kFrames); ++n) {
            // The impulse opens the second block, which is sample 2048 at this block length.
            const float dry = n == 2048 ? 1.0f : 0.0f;
            ASSERT_EQ(dry, out.left[n]) << "enable " << enable << ", sample " << n;
            ASSERT_EQ(dry, out.right[n]) << "enable " << enable << ", sample " << n;
        }
    }
}

// Renders twice in one session without touching a parameter. The probe counts its blocks from 0
// again in each run, so the impulse falls on sample 2048 both times and the outputs can be
// compared directly.
TEST_F(ReverbGraph, ReplaysFromSilenceAfterAStop)
{
    const StereoSignal first = session.Render(kFrames, kRate, 2048);
    const StereoSignal second = session.Render(kFrames, kRate, 2048);
    ExpectSamplesNear(first, second, kFrames);
}

// Loads the tone library next to the reverb, so it needs a graph of its own instead of the
// fixture's.
TEST(ReverbAndToneGraph, ThroughTheEnabledToneModuleAtLevel0)
{
    CompiledGraph both{GraphLibraries{{"libReverb.so", "libEQ.so"}, {{"libOrvane.so", ProbePath()}}}};
    ASSERT_TRUE(both.Ready());
    ASSERT_EQ(0, both.Editor().SetParameterValueAndWait(kToneEnable, 1.0f, 0, false));
    const StereoSignal out = both.Render(kFrames, kRate, 2048);
    // The negative scale means an inverted signal that is slightly lower: the dry impulse of 1.0
    // is expected as -0.9924.
    ExpectSamplesNear(ImpulseThroughCore(Settings{}, 2048, kFrames), out, kFrames, -0.9924);
}

float ReadGainAdjust()
{
    // -1 matches none of the expected adjustments, so a read that delivers nothing does not pass
    // unnoticed.
    float value = -1.0f;
    EXPECT_EQ(0, KDX_PortReadChannel(kRoomGainAdjustInput, 0, &value));
    return value;
}

// Follows the gain adjustment through a whole cycle: set before a play, changed during it, changed
// while stopped, and read again in the next play.
TEST_F(ReverbGraph, PublishesTheRoomGainAdjustmentWhilePlaying)
{
    ASSERT_EQ(0, session.Editor().SetParameterValueAndWait(kReverbGain, 6.0f, 0, false));
    ASSERT_TRUE(session.Play(kRate, 2048));
    ASSERT_TRUE(session.WaitForFrames(4 * 2048));
    // The factor is 10^(-0.667 * dB / 40): 6 dB give 10^-0.10005 = 0.79424.
    EXPECT_NEAR(0.79424f, ReadGainAdjust(), 1e-5f) << "written when the run starts";

    const struct {
        float gainDb;
        float gainAdjust;
    } changes[] = {{-15.0f, 1.0f}, {0.0f, 1.0f}, {12.0f, 0.63081f}};
    // Levels of 0 dB and below give 1.0, while 12 dB give 10^-0.2001 = 0.63081. The port is read
    // as soon as the wait returns, so the new value must have been written by then.
    for (const auto& change : changes) {
        ASSERT_EQ(0, session.Editor().SetParameterValueAndWait(kReverbGain, change.gainDb, 0, false));
        EXPECT_NEAR(change.gainAdjust, ReadGainAdjust(), 1e-5f) << change.gainDb << " dB";
    }
    session.Stop();

    // Stopped, the global port has no storage: nothing is written to it, so
    // no change (the pinned item before the first play included) is an error.
    ASSERT_EQ(0, session.Editor().SetParameterValueAndWait(kReverbGain, 3.0f, 0, false));
    EXPECT_EQ(std::string::npos, session.EngineLog().find("ERROR")) << session.EngineLog();
    ASSERT_TRUE(session.Play(kRate, 2048));
    ASSERT_TRUE(session.WaitForFrames(4 * 2048));
    // The 3 dB set while stopped must appear once the next run starts: 10^-0.050025 is about
    // 0.8912.
    EXPECT_NEAR(std::pow(10.0, 3.0 * 0.667 / -40.0), ReadGainAdjust(), 1e-5);
    session.Stop();
}

// Resets the module in the middle of a long tail, then finds from the saved output where the sound
// stopped. Up to that block the output must equal the core's, and from there on it must be silent
// although the core would still be sounding.
TEST_F(ReverbGraph, ModuleResetRestartsTheTailFromSilence)
{
    Settings longTail;
    // At 4 s for a 60 dB decay the tail far outlasts the part played here, so silence can be put
    // down to the reset.
    longTail.t60Ms = 4000.0f;
    Apply(session, longTail);
    // Played on the Null device as well, the render keeps the pace of a real
    // play and the tail sounds for many seconds. Rendered as fast as it
    // goes, the tail could die out on its own while the reset was delayed.
    ASSERT_EQ(0, session.Editor().SetParameterValueAndWait(kOutputDevice, -1.0f, 0, false));
    ASSERT_EQ(0, session.Editor().SetParameterValueAndWait(kSaveOutputMode, 1.0f, 0, false));
    constexpr int kBlock = 2048;
    ASSERT_TRUE(session.Play(kRate, kBlock));
    // The impulse is in the second block, so after eight blocks the lines are filled when the
    // reset comes.
    ASSERT_TRUE(session.WaitForFrames(8 * kBlock));
    ASSERT_EQ(0, session.Editor().SetParameterValueAndWait(kModuleReset, 1.0f, 0, true));
    // The file lags the render, so its size is no bound of where the reset
    // fell: what the render may have done beyond it is added.
    const long resetAt = session.FramesSaved() + CompiledGraph::kUnsavedFramesBound;
    // Waits 16 blocks beyond the latest point where the reset may have fallen, which leaves a long
    // silent stretch to measure.
    ASSERT_TRUE(session.WaitForFrames(resetAt + 16 * kBlock));
    session.Stop();
    const StereoSignal out = session.ReadOutput();

    // The output follows the core up to a block boundary, then the cleared
    // lines (fed only silence) give exact silence.
    const StereoSignal expected = ImpulseThroughCore(longTail, kBlock, static_cast<long>(out.left.size()));
    // Walks back from the end over samples that are exactly zero on both sides; silentFrom ends
    // just after the last sound.
    size_t silentFrom = out.left.size();
    while (silentFrom > 0 && out.left[silentFrom - 1] == 0.0f && out.right[silentFrom - 1] == 0.0f)
        --silentFrom;
    // Rounds up to the block boundary where the reset took effect, since the last samples before
    // it may happen to be zero: 20000 becomes 20480, and 20480 stays as it is.
    const size_t cleared = (silentFrom + kBlock - 1) / kBlock * kBlock;
    EXPECT_GT(cleared, static_cast<size_t>(2 * kBlock)) << "reset after the impulse";
    EXPECT_LT(cleared + 8 * kBlock, out.left.size()) << "silent well before the end";
    ExpectSamplesNear(expected, out, cleared);
    // Without this check, a tail that had died out by itself would look the same as a reset.
    EXPECT_NE(0.0f, expected.left[cleared]) << "the tail was still sounding at block " << cleared / kBlock;
}

struct RefusalCase {
    int blockLength;
    const char* message;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c)
{
    return os << "block " << c.blockLength;
}

// Builds its session in the test body, because the graph here loads the reverb without the probe.
class ReverbGraphRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReverbGraphRefusal, StopsThePlayWithItsMessage)
{
    const RefusalCase c = GetParam();
    CompiledGraph session(GraphLibraries{{"libReverb.so"}});
    ASSERT_TRUE(session.Ready());
    // The result of Play is not checked: the refusal shows afterwards in the stopped transport,
    // the runtime error and the log, so the test waits for those.
    session.Play(kRate, c.blockLength);
    ASSERT_TRUE(CompiledGraph::WaitFor([&] { return session.Transport().IsStopped(); }));
    ASSERT_TRUE(CompiledGraph::WaitFor([&] { return session.Value(kRuntimeError) == 1.0f; }))
        << "RuntimeError " << session.Value(kRuntimeError);
    const std::string log = session.EngineLog();
    EXPECT_NE(std::string::npos, log.find(c.message)) << log;
    EXPECT_NE(std::string::npos, log.find("Module returned an error while initializing, MID=4")) << log;

    // The next play with a block the reverb takes goes through, once the
    // engine has finished the stop (a play during it is dropped).
    ASSERT_TRUE(CompiledGraph::WaitFor([&] { return session.Play(kRate, 2048); }));
    EXPECT_TRUE(session.WaitForFrames(4 * 2048));
    session.Stop();
    // A lower bound, as the engine may render more blocks before Stop takes effect.
    EXPECT_GE(session.ReadOutput().left.size(), 4u * 2048u);
}

// One row for each reason of refusal: 128 divides 16384 but is under 256, and 32768 is more than
// the maximum delay.
INSTANTIATE_TEST_SUITE_P(
    Table, ReverbGraphRefusal,
    ::testing::Values(
        RefusalCase{128, "Input NumSamples(128) is shorter than the minimum block size(256)."},
        RefusalCase{32768, "Input NumSamples(32768) is not a multiple of the maximum delay size(16384)."}));

}  // namespace
