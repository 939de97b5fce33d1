/*
 * Builds the fixed audio graph from tables compiled into the code. BuildDefaultGraph loads the
 * engine's own parameters first, then takes the modules one by one, joins their ports and finally
 * spreads the modules over render groups. The tables refer to each other by number: connections
 * name ports by PID, and groups name modules by MID. A failure to load or add a module, or to
 * create a group, ends the build at once with a non-zero result, and the steps already taken are
 * not undone.
 */
#include "DefaultGraph.h"

#include "CLogManager.h"
#include "IAudioEngine.h"
#include "IConfiguration.h"
#include "IRenderGraphBuilder.h"
#include "KovaLog.h"
#include "LibraryNames.h"

#include <string>
#include <vector>

namespace {

using Items = std::vector<std::wstring>;

// A PID must be unique across the whole graph, not just within its module, because kConnections
// gives no MID with it.
struct PinnedPort {
    int pid;
    const wchar_t* name;
};

// Items hold the values as text, one string for each element, numbers included.
struct PinnedParameter {
    int id;
    const wchar_t* name;
    Items items;
};

// Everything needed to set up one module. The MID ties together its ports, parameters, logger and
// its place in a render group.
struct GraphModule {
    int mid;
    const wchar_t* library;
    const wchar_t* name;
    const wchar_t* loggerName;
    int loggerLevel;
    std::vector<PinnedPort> ports;
    std::vector<PinnedParameter> parameters;
};

// For example, repeat(L"0.0", 4) gives four items, each holding "0.0".
Items repeat(const wchar_t* item, int count)
{
    return Items(static_cast<size_t>(count), item);
}

// These are loaded under MID 0, which stands for the engine itself. The table is built on the
// first call and shared afterwards.
const std::vector<PinnedParameter>& engineDefaults()
{
    static const std::vector<PinnedParameter> defaults = {
        {2, L"AudioBufferSize", {L"2048.0"}},
        {3, L"AudioGainControl", {L"0.0", L"1.0"}},
        {5, L"AudioLoopControl", {L"0.0", L"0.0"}},
        {4, L"AudioSeekControl", {L"0.0"}},
        {6, L"AudioMuteControl", {L"0.0"}},
        {9, L"LoadFile", {L"0.0"}},
        {13, L"RuntimeError", {L"0.0"}},
    };
    return defaults;
}

// The order of the entries is the order in which modules are loaded and added. Parameter IDs start
// at 100 times the MID, so module 2 has 200 to 216; a new entry should keep its IDs and PIDs clear
// of those in use.
const std::vector<GraphModule>& graphModules()
{
    using namespace sonvia::libraries;
    static const std::vector<GraphModule> modules = {
        {1, kInput, L"sn_input", L"input", 7,
         {{1, L"Source Out"}, {2, L"Source Gain Global"}},
         {{100, L"Num Sources", {L"3.0"}},
          {101, L"Source FullName", {L"temp", L"temp", L"temp"}},
          {102, L"Source Loop", repeat(L"0.0", 4)},
          {103, L"Source Delay", repeat(L"0.0", 4)},
          {104, L"Source Gain", repeat(L"0.0", 4)},
          {105, L"Source Mute", repeat(L"0.0", 4)},
          {106, L"Audio File Channels Out", repeat(L"0.0", 4)},
          {107, L"Audio File Length Out", repeat(L"0.0", 4)},
          {108, L"Audio File Info", {L""}},
          {109, L"Playlist Info", {L""}},
          {110, L"Input Reload", {L"0.0"}},
          {111, L"File Types", {L""}},
          {112, L"LXN Status", {L"", L"0"}}}},
        {2, kRoom, L"sn_room", L"room", 7,
         {{3, L"AudioIn"}, {4, L"HeadIn"}, {5, L"Gain Adjust Reverb"}, {6, L"Gain Adjust Source"}, {7, L"OutL"}, {8, L"OutR"}},
         {{200, L"Spherical Head Enable", {L"1.0"}},
          {201, L"PosX", {L"5.640000", L"0.500000", L"0.300000", L"0.700000", L"0.300000", L"0.700000"}},
          {202, L"PosY", {L"8.840000", L"0.500000", L"0.250000", L"0.250000", L"0.750000", L"0.750000"}},
          {203, L"PosZ", {L"4.000000", L"0.600000", L"0.500000", L"0.500000", L"0.500000", L"0.500000"}},
          {204, L"SourceUpdate", repeat(L"-1.00000", 6)},
          {205, L"SourceUpdateSingle", {L"-1.0"}},
          {206, L"NumSources", {L"6.0"}},
          {207, L"EarPos", {L"72.00000"}},
          {208, L"ReflecCoeff", {L"0.000000", L"-15.000000", L"-6.000000", L"-5.000000", L"-4.000000", L"-9.000000", L"-8.000000"}},
          {209, L"MotionRecord", {L"0.0"}},
          {210, L"MotionPlay", {L"0.0"}},
          {211, L"MotionClear", {L"0.0"}},
          {212, L"MotionReset", {L"0.0"}},
          {213, L"MotionSerialize", repeat(L"-1.0", 4)},
          {214, L"MotionLoop", {L"0.0"}},
          {215, L"EnableMaxResample", {L"1.0"}},
          {216, L"Position", {L"1.0"}}}},
        {3, kMouse, L"sn_rotation", L"rotation", 7,
         {{21, L"GlobalIn"}, {9, L"out"}},
         {{300, L"Azimuth", {L"1.0"}},
          {301, L"Enable", {L"1.0"}},
          {302, L"MotionPlay", {L"0.0"}},
          {303, L"MotionRecord", {L"0.0"}},
          {304, L"MotionLoop", {L"0.0"}},
          {305, L"MotionClear", {L"0.0"}},
          {306, L"MotionReset", {L"0.0"}},
          {307, L"MotionData", {L"0.0"}},
          {308, L"InputGlobalPort", {L"0.0"}}}},
        {4, kReverb, L"sn_reverb", L"reverb", 7,
         {{10, L"InputL"}, {11, L"InputR"}, {12, L"Gain Adjust"}, {13, L"OutputL"}, {14, L"OutputR"}},
         {{400, L"ReverbEnable", {L"1.0"}},
          {401, L"ReverbDelay", {L"0.0"}},
          {402, L"ReverbGain", {L"-15.0"}},
          {403, L"ReverbCombT60", {L"200.0"}},
          {404, L"ReverbIntensity", {L"0.0"}}}},
        {5, kTone, L"sn_eq", L"eq", 7,
         {{15, L"Input"}, {16, L"InputR"}, {17, L"Output"}, {18, L"OutputR"}},
         {{500, L"ToneEnable", {L"0.0"}},
          {501, L"BassLevel", {L"0.0"}},
          {502, L"TrebleLevel", {L"0.0"}},
          {503, L"BalanceLevel", {L"0.0"}}}},
        {6, kOutput, L"sn_output", L"output", 3,
         {{19, L"InputL"}, {20, L"InputR"}},
         {{600, L"Save Output Mode", {L"0.0"}},
          {601, L"Output FileName", {L"output"}},
          {602, L"DeviceNames", {L""}},
          {603, L"OutputDevice", {L"0.0"}}}},
    };
    return modules;
}

// Both numbers are PIDs, with the producing port first.
struct Connection {
    int output;
    int input;
};
// Traced by PID, the sound goes from the input (1 to 3) into the room, on as a left and right pair
// to the reverb (7 to 10, 8 to 11), then to the eq (13 to 15, 14 to 16) and the output (17 to 19,
// 18 to 20). The pair 9 to 4 brings the rotation into the room's HeadIn.
constexpr Connection kConnections[] = {{1, 3}, {7, 10}, {8, 11}, {9, 4}, {13, 15}, {14, 16}, {17, 19}, {18, 20}};

struct Group {
    int priority;
    std::vector<int> modules;
};

}  // namespace

// Needs an engine whose graph builder and serializer exist, as both are used without a check.
int BuildDefaultGraph(IAudioEngine* engine)
{
    // Building twice would load the same MIDs and PIDs again, so a graph that already has modules
    // is refused.
    if (engine->GetGraphBuilder()->GetModules()->GetCount() != 0) {
        kova::log::Error(L"The processing graph has already been built");
        return 1;
    }
    for (const auto& parameter : engineDefaults())
        engine->GetSerializer()->LoadParameter(0, parameter.id, parameter.name, L"", parameter.items);

    // Ports and parameters go to the serializer before the module is loaded and added, so its IDs
    // and values are in place by the time the module is created.
    for (const auto& module : graphModules()) {
        for (const auto& port : module.ports)
            engine->GetSerializer()->LoadPort(module.mid, port.pid, port.name);
        for (const auto& parameter : module.parameters)
            engine->GetSerializer()->LoadParameter(module.mid, parameter.id, parameter.name, L"", parameter.items);
        const int factoryId = engine->GetSerializer()->LoadModule(module.mid, module.library);
        CLogManager::Instance()->LoadLogger(module.mid, module.loggerName, module.loggerLevel);
        // A missing library stops here, so the last error keeps naming it.
        if (factoryId == 0)
            return 5;
        // A status from AddModule is passed on unchanged, so the caller may see values other than
        // the 1 and 5 used here.
        const int status = engine->GetGraphBuilder()->AddModule(factoryId, module.name);
        if (status != 0)
            return status;
    }

    // Connections wait until every module has been added, since each one joins ports of two
    // different modules.
    for (const auto& connection : kConnections)
        engine->GetGraphBuilder()->Connect(connection.output, connection.input);

    // Three groups mean three render threads while playing: the input alone, the four processing
    // modules together, and the output alone. Every MID from the module table appears in exactly
    // one group.
    const Group groups[] = {{30, {1}}, {31, {2, 3, 4, 5}}, {31, {6}}};
    for (const auto& group : groups) {
        const int id = engine->GetGraphBuilder()->CreateRenderGroup(group.priority);
        // Valid group IDs are positive; zero or less means that the group was not created.
        if (id <= 0)
            return 1;
        for (int mid : group.modules)
            engine->GetGraphBuilder()->AddToRenderGroup(id, mid);
    }
    return 0;
}
