// The tone module library in the engine's compiled-in graph: the stand-in
// input's ramp passes the stand-in room and reverb, the tone module and the
// output module's file. A run with the tone stand-in gives the tone module's
// exact input, since every stand-in copies.
#include "CompiledGraph.h"
#include "IInfoIterator.h"
#include "IModuleInfo.h"
#include "IPortInfo.h"
#include "IRenderGraphBuilder.h"
#include "ToneControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

namespace {

using sonvia::dsp::ToneControl;

constexpr int kRate = 44100;
constexpr int kBlock = 2048;
// A whole number of blocks, 65536 frames, so that ThroughCore, which handles whole blocks only,
// covers the full range that is compared.
constexpr long kFrames = 32 * kBlock;
constexpr int kToneEnable = 500;
constexpr int kBassLevel = 501;
constexpr int kTrebleLevel = 502;
constexpr int kBalanceLevel = 503;

// The tests fill this by position, so the order enable, bass, treble, balance must stay. The
// default is switched off with all levels at 0.
struct Levels {
    float enable = 0.0f;
    float bass = 0.0f;
    float treble = 0.0f;
    float balance = 0.0f;
};

// Sends all four values through the parameter editor, as a host would, and expects 0 from each
// call. RenderTone calls it before Render, so the levels are in place when the first block is
// processed.
void Apply(CompiledGraph& session, const Levels& levels)
{
    IParameterEditor& editor = session.Editor();
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kToneEnable, levels.enable, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kBassLevel, levels.bass, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kTrebleLevel, levels.treble, 0, false));
    EXPECT_EQ(0, editor.SetParameterValueAndWait(kBalanceLevel, levels.balance, 0, false));
}

// What reaches the tone module, rendered once through the stand-ins.
const StereoSignal& ToneInput(int sampleRate)
{
    // One rendering per sample rate, shared by all tests. A std::map keeps its elements in place
    // when others are added, so references handed out earlier stay valid.
    static std::map<int, StereoSignal> rendered;
    auto found = rendered.find(sampleRate);
    if (found == rendered.end()) {
        CompiledGraph standIns(GraphLibraries{});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in
        // void functions.
        EXPECT_TRUE(standIns.Ready());
        found = rendered.emplace(sampleRate, standIns.Render(kFrames, sampleRate, kBlock)).first;
    }
    return found->second;
}

StereoSignal RenderTone(const Levels& levels, int sampleRate)
{
    // A new session for each call, so no filter state or level carries over from one rendering to
    // the next.
    CompiledGraph session(GraphLibraries{{"libEQ.so"}});
    EXPECT_TRUE(session.Ready());
    Apply(session, levels);
    return session.Render(kFrames, sampleRate, kBlock);
}

TEST(ToneGraph, RegistersPortsAndParametersUnderThePinnedIds)
{
    CompiledGraph session(GraphLibraries{{"libEQ.so"}});
    ASSERT_TRUE(session.Ready());
    IRenderGraphBuilder* graph = session.Engine().GetGraphBuilder();
    // Stays false if the library is not listed at all; without it the loop would pass with nothing
    // compared.
    bool found = false;
    IInfoIterator<IModuleFactoryInfo*>* factories = graph->GetModuleFactories();
    for (factories->First(); !factories->IsDone(); factories->Next()) {
        if (factories->GetCurrent()->GetLibraryName() != L"libEQ.so")
            continue;
        found = true;
        EXPECT_EQ(L"ToneModule", factories->GetCurrent()->GetModuleName());
        EXPECT_EQ(L"Provides bass & treble tone controls", factories->GetCurrent()->GetDescription());
    }
    EXPECT_TRUE(found);

    struct PortRow {
        bool output;
        int pid;
        const wchar_t* name;
        int connection;
    };
    // Rows are PID, name and connected PID: the tone module's left input 15 is fed from 13, and
    // its left output 17 goes to 19. The right side runs in parallel from 14 to 20.
    const PortRow ports[] = {
        {false, 15, L"Input", 13}, {false, 16, L"InputR", 14}, {true, 17, L"Output", 19}, {true, 18, L"OutputR", 20}};
    for (const PortRow& row : ports) {
        IInfoIterator<IPortInfo*>* listed = row.output ? graph->GetOutputPorts(5) : graph->GetInputPorts(5);
        // Stays null when the PID is not listed, and the ASSERT below then ends the test before
        // the pointer is used.
        IPortInfo* port = nullptr;
        for (listed->First(); !listed->IsDone(); listed->Next())
            if (listed->GetCurrent()->GetPID() == row.pid)
                port = listed->GetCurrent();
        ASSERT_NE(nullptr, port) << "PID " << row.pid;
        EXPECT_STREQ(row.name, port->GetName());
        EXPECT_EQ(10, port->GetPortNumber()) << Narrow(row.name);
        EXPECT_EQ(row.connection, port->GetConnection()) << Narrow(row.name);
    }

    struct ParameterRow {
        int id;
        const wchar_t* name;
        const wchar_t* description;
    };
    const ParameterRow parameters[] = {
        {500, L"ToneEnable", L"Enable or Disables the Tone control filters."},
        {501, L"BassLevel", L"Controls the level of the Bass."},
        {502, L"TrebleLevel", L"Controls the level of the Treble."},
        {503, L"BalanceLevel", L"Controls the Left/Right balance."},
    };
    IInfoIterator<IParameterInfo*>* listed = session.Editor().GetParameters(5);
    // The count catches surplus parameters, which the search by id below would not notice. The
    // order of the list does not matter.
    EXPECT_EQ(4, listed->GetCount());
    for (const ParameterRow& row : parameters) {
        IParameterInfo* parameter = nullptr;
        for (listed->First(); !listed->IsDone(); listed->Next())
            if (listed->GetCurrent()->GetParameterID() == row.id)
                parameter = listed->GetCurrent();
        ASSERT_NE(nullptr, parameter) << "id " << row.id;
        EXPECT_STREQ(row.name, parameter->GetParameterName());
        EXPECT_STREQ(row.description, parameter->GetParameterDescription());
        EXPECT_EQ(1, parameter->GetParameterItemCount());
        // Checks the value before anything is set: the module starts switched off, with flat
        // levels and centred balance.
        EXPECT_EQ(0.0f, parameter->GetParameterValue(0)) << Narrow(row.name);
    }
}

TEST(ToneGraph, SwitchedOffCopiesWhateverTheLevels)
{
    const StereoSignal& in = ToneInput(kRate);
    // A negative enable value has to count as off, just like 0.
    for (float enable : {0.0f, -1.0f}) {
        // The levels are far from flat, so a filter or balance stage that still ran would change
        // the samples.
        const StereoSignal out = RenderTone(Levels{enable, 9.0f, -4.0f, 10.0f}, kRate);
        // Guards the indexing below; the rendering may be longer than kFrames but not shorter.
        ASSERT_GE(out.left.size(), static_cast<size_t>(kFrames));
        for (size_t n = 0; n < static_cast<size_t>(kFrames); ++n) {
            // The comparison is exact, since a switched-off module must copy and not merely come
            // close. ASSERT stops at the first wrong sample instead of reporting thousands.
            ASSERT_EQ(in.left[n], out.left[n]) << "enable " << enable << ", sample " << n;
            ASSERT_EQ(in.right[n], out.right[n]) << "enable " << enable << ", sample " << n;
        }
    }
}

// The gains are signed: they include the inversion by the bass stage.
struct GainCase {
    float balance;
    double leftGain;
    double rightGain;
};

std::ostream& operator<<(std::ostream& os, const GainCase& c)
{
    return os << "balance " << c.balance;
}

class ToneGraphAtLevel0 : public ::testing::TestWithParam<GainCase> {};

// At level 0 the bass stage only inverts and the treble stage is the flat
// gain 0.9924, so the tone module is a plain gain per side.
TEST_P(ToneGraphAtLevel0, IsAPlainGainPerSide)
{
    const GainCase c = GetParam();
    const StereoSignal& in = ToneInput(kRate);
    const StereoSignal out = RenderTone(Levels{1.0f, 0.0f, 0.0f, c.balance}, kRate);
    ASSERT_GE(out.left.size(), static_cast<size_t>(kFrames));
    for (size_t n = 0; n < static_cast<size_t>(kFrames); ++n) {
        // The tolerance scales with the input, so a sample of 0 must come out as exactly 0.
        ASSERT_NEAR(c.leftGain * in.left[n], out.left[n], 1e-6 * std::fabs(in.left[n])) << "sample " << n;
        ASSERT_NEAR(c.rightGain * in.right[n], out.right[n], 1e-6 * std::fabs(in.right[n])) << "sample " << n;
    }
    // With a silent input the relative checks above would pass without proving anything.
    EXPECT_NE(0.0f, out.left[kFrames - 1]);
}

// A positive balance lowers the right side and a negative one the left. Beyond the dead zone the
// full value counts: 6 gives 10^(-6/20) = 0.501187, with nothing subtracted for the zone.
INSTANTIATE_TEST_SUITE_P(Table, ToneGraphAtLevel0,
                         ::testing::Values(GainCase{0.0f, -0.9924, -0.9924},
                                           GainCase{3.0f, -0.9924, -0.9924},  // inside the dead zone
                                           GainCase{6.0f, -0.9924, -0.9924 * 0.501187},
                                           GainCase{-6.0f, -0.9924 * 0.501187, -0.9924}));

// The ramp's first block reaches the tone module faded in; its effect on
// the filters is gone (below 1e-8) two blocks later.
StereoSignal ThroughCore(const Levels& levels, int sampleRate, const StereoSignal& in)
{
    // Runs the tone core directly, without the graph, on the input the module received. The rate
    // given to Prepare is the one under comparison, and it need not be the rate at which the input
    // was rendered.
    ToneControl tone;
    tone.SetEnable(levels.enable);
    tone.SetBassLevel(levels.bass);
    tone.SetTrebleLevel(levels.treble);
    tone.SetBalanceLevel(levels.balance);
    tone.Prepare(sampleRate, 1);
    StereoSignal out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size()), sampleRate};
    // Uses the same block size as the rendering. A remainder shorter than a block is not processed
    // and stays 0 in the output.
    for (size_t start = 0; start + kBlock <= in.left.size(); start += kBlock)
        tone.Process(0, &in.left[start], &in.right[start], &out.left[start], &out.right[start], kBlock);
    return out;
}

// Largest absolute difference over both sides for samples from <= n < to. Both signals must hold
// at least `to` samples. The values are widened to double first, so the subtraction adds no float
// rounding.
double LargestDifference(const StereoSignal& a, const StereoSignal& b, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t n = from; n < to; ++n)
        largest = std::max({largest, std::fabs(static_cast<double>(a.left[n]) - b.left[n]),
                            std::fabs(static_cast<double>(a.right[n]) - b.right[n])});
    return largest;
}

// The output must match filters designed for designRate and must clearly differ from filters
// designed for otherRate.
struct RateCase {
    int streamRate;  // 0: no source has set one
    int designRate;
    int otherRate;
};

std::ostream& operator<<(std::ostream& os, const RateCase& c)
{
    return os << "stream rate " << c.streamRate;
}

class ToneGraphRates : public ::testing::TestWithParam<RateCase> {};

// The levels are set before the first play, while the module knows only 44100 Hz.
TEST_P(ToneGraphRates, FiltersAreDesignedForTheRateOfThePlay)
{
    const RateCase c = GetParam();
    // Bass and treble are both away from 0, because a flat stage is a plain gain and could not
    // show which rate it was designed for.
    const Levels levels{1.0f, 12.0f, -6.0f, -8.0f};
    const StereoSignal& in = ToneInput(c.streamRate);
    const StereoSignal out = RenderTone(levels, c.streamRate);
    ASSERT_GE(out.left.size(), static_cast<size_t>(kFrames));
    // Skips the first 4096 frames, where the faded-in start still influences the filters.
    const size_t settled = 2 * kBlock;
    EXPECT_LT(LargestDifference(ThroughCore(levels, c.designRate, in), out, settled, kFrames), 1e-6);
    // Proves that the check above can tell rates apart: the wrong design is off by more than 1e-4,
    // a hundred times the accepted error.
    EXPECT_GT(LargestDifference(ThroughCore(levels, c.otherRate, in), out, settled, kFrames), 1e-4);
}

// With no stream rate set (0) the filters must be those for 44100 Hz.
INSTANTIATE_TEST_SUITE_P(Table, ToneGraphRates,
                         ::testing::Values(RateCase{0, 44100, 48000}, RateCase{48000, 48000, 44100},
                                           RateCase{22050, 22050, 44100}));

}  // namespace
