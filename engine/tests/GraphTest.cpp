/*
 * Builds the default graph and small hand-made graphs inside temporary engine folders and checks
 * what the managers hold afterwards. A test fills the folders, connects the engine, builds the
 * graph through LoadConfiguration or the graph builder, then reads modules, ports, parameters and
 * render groups back through CDirector or the engine's interfaces. The engine and its director are
 * reached globally, so a test must disconnect, or let ConnectedEngine do it, before the next one
 * connects. Folders have to be filled before connecting, because that is when module libraries are
 * registered.
 */
#include "CModuleManager.h"
#include "CPortManager.h"
#include "CRenderGroup.h"
#include "CRenderManager.h"
#include "EngineTestSupport.h"
#include "IConfiguration.h"
#include "IParameterEditor.h"
#include "ITransportControls.h"
#include "IRenderGraphBuilder.h"
#include "StandIns.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultGraph, WithoutTheOutputLibraryStopsAtTheSixthModule)
{
    EngineFolders folders;
    CopyStandIns(folders);
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    // Connecting succeeds without libHesper.so; the absent library matters only when
    // LoadConfiguration asks for its module.
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    EXPECT_NE(0, LoadConfiguration());
    EXPECT_STREQ(L"Could not find the module library, libHesper.so", engine->GetLastError());
    IInfoIterator<IModuleInfo*>* modules = engine->GetGraphBuilder()->GetModules();
    std::vector<std::wstring> names;
    for (modules->First(); !modules->IsDone(); modules->Next())
        names.push_back(modules->GetCurrent()->GetName());
    // The five modules created before the failure stay in the graph; a failed build is not rolled
    // back. The checks below show that the build also ended before it made connections or render
    // groups, although port 1 already exists because its module created it.
    EXPECT_EQ((std::vector<std::wstring>{L"sn_input", L"sn_room", L"sn_rotation", L"sn_reverb", L"sn_eq"}), names);
    CDirector* director = CDirector::GetInstance();
    EXPECT_EQ(0, director->GetRenderManager()->GetRenderGroupCount());
    EXPECT_EQ(0, director->GetPortManager()->GetPort(1)->GetConnection()) << "nothing connected";
    EXPECT_FALSE(director->GetPortManager()->CheckConnections());
    EXPECT_EQ(0, DisconnectFromAudioEngine());
}

TEST(DefaultGraph, PinsConnectionsAndRenderGroups)
{
    EngineFolders folders;
    CopyStandIns(folders);
    folders.CopyModule(EngineFolders::ExecutableFolder() + "/Modules/libHesper.so");
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    ASSERT_EQ(0, LoadConfiguration()) << Narrow(engine->GetLastError());
    EXPECT_NE(0, LoadConfiguration()) << "a second build is refused";

    const std::vector<std::pair<int, std::wstring>> modules = {
        {1, L"sn_input"}, {2, L"sn_room"}, {3, L"sn_rotation"}, {4, L"sn_reverb"}, {5, L"sn_eq"}, {6, L"sn_output"}};
    // Ids follow creation order from 1, and the port, connection and group tables below rely on
    // these numbers.
    for (const auto& [mid, name] : modules)
        EXPECT_EQ(name, CDirector::GetInstance()->GetModuleManager()->GetModule(mid)->GetName());

    struct PortRow {
        int pid;
        int mid;
        const wchar_t* name;
    };
    // Each row gives port id, owning module id and name. Ids are not in module order throughout:
    // GlobalIn of module 3 has id 21, while the same module's out has 9. Names are unique within a
    // module only, since InputL occurs in modules 4 and 6.
    const PortRow ports[] = {{1, 1, L"Source Out"}, {2, 1, L"Source Gain Global"}, {3, 2, L"AudioIn"}, {4, 2, L"HeadIn"},
                             {5, 2, L"Gain Adjust Reverb"}, {6, 2, L"Gain Adjust Source"}, {7, 2, L"OutL"},
                             {8, 2, L"OutR"}, {21, 3, L"GlobalIn"}, {9, 3, L"out"}, {10, 4, L"InputL"},
                             {11, 4, L"InputR"}, {12, 4, L"Gain Adjust"}, {13, 4, L"OutputL"}, {14, 4, L"OutputR"},
                             {15, 5, L"Input"}, {16, 5, L"InputR"}, {17, 5, L"Output"}, {18, 5, L"OutputR"},
                             {19, 6, L"InputL"}, {20, 6, L"InputR"}};
    CPortManager* portManager = CDirector::GetInstance()->GetPortManager();
    for (const auto& row : ports) {
        CPortProxy* port = portManager->GetPort(row.pid);
        // A fatal check, because the next lines dereference the port.
        ASSERT_NE(nullptr, port) << row.pid;
        EXPECT_EQ(row.mid, port->GetMID()) << row.pid;
        EXPECT_STREQ(row.name, port->GetName()) << row.pid;
    }
    // Pairs run from output to input, and an input's GetConnection gives the id of the output that
    // feeds it: port 3 must answer 1. Ports 2, 5, 6, 12 and 21 appear in no pair, and
    // CheckConnections still accepts the graph.
    const std::pair<int, int> connections[] = {{1, 3}, {7, 10}, {8, 11}, {9, 4}, {13, 15}, {14, 16}, {17, 19}, {18, 20}};
    for (const auto& [output, input] : connections)
        EXPECT_EQ(output, portManager->GetPort(input)->GetConnection()) << output << " -> " << input;
    EXPECT_TRUE(portManager->CheckConnections());

    // Pinned values arrive through the update queue; a callback on a later
    // change marks the queue as drained.
    IParameterEditor* editor = engine->GetParameterEditor();
    ASSERT_TRUE(WaitFor([&] {
        // Reset to 0 on each poll, so the wait ends only when the editor itself delivers 4.
        float value = 0;
        editor->GetParameterValue(203, value, 0);
        return value == 4.0f;
    }));
    const std::pair<int, float> values[] = {{201, 5.64f}, {202, 8.84f}, {203, 4.0f}, {206, 6.0f}, {207, 72.0f},
                                            {402, -15.0f}, {403, 200.0f}, {603, 0.0f}, {2, 2048.0f}};
    for (const auto& [id, expected] : values) {
        // No expected value is -1, so an id for which the editor writes nothing fails the
        // comparison.
        float value = -1;
        editor->GetParameterValue(id, value, 0);
        EXPECT_FLOAT_EQ(expected, value) << id;
    }
    const wchar_t* text = nullptr;
    editor->GetParameterString(112, text, 0);
    EXPECT_STREQ(L"", text);
    editor->GetParameterString(112, text, 1);
    EXPECT_STREQ(L"0", text);
    editor->GetParameterString(101, text, 0);
    EXPECT_STREQ(L"temp", text);
    IParameterInfo* treble = nullptr;
    auto* listed = editor->GetParameters(5);
    // The parameter list of module 5 is searched by id, not by position, so the test doesn't
    // depend on the order in which parameters are listed.
    for (listed->First(); !listed->IsDone(); listed->Next()) {
        if (listed->GetCurrent()->GetParameterID() == 502)
            treble = listed->GetCurrent();
    }
    ASSERT_NE(nullptr, treble);
    EXPECT_STREQ(L"TrebleLevel", treble->GetParameterName());

    CRenderManager* render = CDirector::GetInstance()->GetRenderManager();
    ASSERT_EQ(3, render->GetRenderGroupCount());
    // Groups are compared by index with their module order. Module 3 stands before module 2, which
    // fits the connection from port 9 of module 3 to port 4 of module 2.
    const std::vector<std::vector<int>> groups = {{1}, {3, 2, 4, 5}, {6}};
    const int priorities[] = {30, 31, 31};
    for (int index = 0; index < 3; ++index) {
        CRenderGroup* group = render->GetRenderGroupByIndex(index);
        EXPECT_EQ(groups[static_cast<size_t>(index)], group->GetModuleIds()) << index;
        EXPECT_EQ(priorities[index], group->GetPriority());
    }

    editor->SetParameterValueAndWait(600, 2.0f, 0, false);
    engine->GetTransportControls()->Play(false);
    // Read directly after Play(false) with no wait, so the playing state must be set by the time
    // Play returns.
    EXPECT_TRUE(engine->GetTransportControls()->IsPlaying());
    engine->GetTransportControls()->Stop(false);
    EXPECT_EQ(0, DisconnectFromAudioEngine());
}

TEST(DefaultGraph, LoadConfigurationOutsideARunningEngine)
{
    // With no engine connected there is nothing to build, and that counts as success; a connected
    // engine that failed to start gives 1 instead.
    EXPECT_EQ(0, LoadConfiguration()) << "no engine";
    EngineFolders folders;
    folders.WriteModuleFile("libBroken.so", "not a library");
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(1, ConnectToAudioEngine(&engine, &paths));
    EXPECT_EQ(1, LoadConfiguration()) << "a failed engine builds no graph";
    // An engine whose connection failed still has to be disconnected, and that call reports
    // success.
    EXPECT_EQ(0, DisconnectFromAudioEngine());
}

TEST(GraphBuilder, ModulesGroupsAndRefusals)
{
    ConnectedEngine e({"TestModule"});
    ASSERT_EQ(0, e.connectResult);
    IRenderGraphBuilder* graph = e.engine->GetGraphBuilder();
    EXPECT_EQ(1, graph->GetModuleFactories()->GetCount());
    // The refused call still clears the saved flag, as the check on the serializer shows, so the
    // flag records attempts and not successful changes.
    EXPECT_EQ(5, graph->AddModule(9, L"")) << "no such factory";
    EXPECT_STREQ(L"Invalid module factory ID, 9", e.engine->GetLastError());
    EXPECT_FALSE(e.engine->GetSerializer()->IsSaved()) << "any attempt marks the graph changed";
    ASSERT_EQ(0, graph->AddModule(1, L"a"));
    ASSERT_EQ(0, graph->AddModule(1, L"b"));

    EXPECT_EQ(1, graph->CreateRenderGroup(31));
    EXPECT_EQ(2, graph->CreateRenderGroup(31));
    EXPECT_EQ(3, graph->CreateRenderGroup(31));
    graph->RemoveRenderGroup(2);
    // Groups 1 and 3 are left after the removal, so the next id is 2 and not 4. An id held by a
    // caller can therefore come to mean a different group.
    EXPECT_EQ(2, graph->CreateRenderGroup(31)) << "lowest free group id";
    // The group id comes first and the module id second.
    EXPECT_EQ(0, graph->AddToRenderGroup(1, 1));
    EXPECT_EQ(1, graph->AddToRenderGroup(7, 1)) << "no such group";

    graph->RemoveModule(42);
    EXPECT_STREQ(L"Invalid module ID, 42", e.engine->GetLastError());
    graph->RemoveModule(1);
    EXPECT_EQ(nullptr, CDirector::GetInstance()->GetModuleManager()->GetModule(1));
    // Removing a module must also take it out of its render group, or group 1 would keep an id for
    // which GetModule returns null.
    EXPECT_FALSE(CDirector::GetInstance()->GetRenderManager()->GetRenderGroup(1)->HasModule(1));
    graph->RemoveAllModules();
    EXPECT_EQ(0, graph->GetModules()->GetCount());
    // A second call on the emptied graph must simply return.
    graph->RemoveAllModules();
}

}  // namespace
