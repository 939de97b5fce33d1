#include "CModuleManager.h"
#include "CPortManager.h"
#include "CRenderGroup.h"
#include "CRenderManager.h"
#include "EngineTestSupport.h"
#include "IConfiguration.h"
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
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    EXPECT_NE(0, LoadConfiguration());
    EXPECT_STREQ(L"Could not find the module library, libHesper.so", engine->GetLastError());
    IInfoIterator<IModuleInfo*>* modules = engine->GetGraphBuilder()->GetModules();
    std::vector<std::wstring> names;
    for (modules->First(); !modules->IsDone(); modules->Next())
        names.push_back(modules->GetCurrent()->GetName());
    EXPECT_EQ((std::vector<std::wstring>{L"sn_input", L"sn_room", L"sn_rotation", L"sn_reverb", L"sn_eq"}), names);
    CDirector* director = CDirector::GetInstance();
    EXPECT_EQ(0, director->GetRenderManager()->GetRenderGroupCount());
    EXPECT_EQ(0, director->GetPortManager()->GetPort(1)->GetConnection()) << "nothing connected";
    EXPECT_FALSE(director->GetPortManager()->CheckConnections());
    EXPECT_EQ(0, DisconnectFromAudioEngine());
}

TEST(DefaultGraph, LoadConfigurationOutsideARunningEngine)
{
    EXPECT_EQ(0, LoadConfiguration()) << "no engine";
    EngineFolders folders;
    folders.WriteModuleFile("libBroken.so", "not a library");
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(1, ConnectToAudioEngine(&engine, &paths));
    EXPECT_EQ(1, LoadConfiguration()) << "a failed engine builds no graph";
    EXPECT_EQ(0, DisconnectFromAudioEngine());
}

TEST(GraphBuilder, ModulesGroupsAndRefusals)
{
    ConnectedEngine e({"TestModule"});
    ASSERT_EQ(0, e.connectResult);
    IRenderGraphBuilder* graph = e.engine->GetGraphBuilder();
    EXPECT_EQ(1, graph->GetModuleFactories()->GetCount());
    EXPECT_EQ(5, graph->AddModule(9, L"")) << "no such factory";
    EXPECT_STREQ(L"Invalid module factory ID, 9", e.engine->GetLastError());
    EXPECT_FALSE(e.engine->GetSerializer()->IsSaved()) << "any attempt marks the graph changed";
    ASSERT_EQ(0, graph->AddModule(1, L"a"));
    ASSERT_EQ(0, graph->AddModule(1, L"b"));

    EXPECT_EQ(1, graph->CreateRenderGroup(31));
    EXPECT_EQ(2, graph->CreateRenderGroup(31));
    EXPECT_EQ(3, graph->CreateRenderGroup(31));
    graph->RemoveRenderGroup(2);
    EXPECT_EQ(2, graph->CreateRenderGroup(31)) << "lowest free group id";
    EXPECT_EQ(0, graph->AddToRenderGroup(1, 1));
    EXPECT_EQ(1, graph->AddToRenderGroup(7, 1)) << "no such group";

    graph->RemoveModule(42);
    EXPECT_STREQ(L"Invalid module ID, 42", e.engine->GetLastError());
    graph->RemoveModule(1);
    EXPECT_EQ(nullptr, CDirector::GetInstance()->GetModuleManager()->GetModule(1));
    EXPECT_FALSE(CDirector::GetInstance()->GetRenderManager()->GetRenderGroup(1)->HasModule(1));
    graph->RemoveAllModules();
    EXPECT_EQ(0, graph->GetModules()->GetCount());
    graph->RemoveAllModules();
}

}  // namespace
