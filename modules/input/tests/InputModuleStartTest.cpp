// The decoder input module as the compiled-in graph creates it: ports,
// parameters, source slots and the file types of the add-ons it finds.
#include "IInfoIterator.h"
#include "IModuleInfo.h"
#include "IPortInfo.h"
#include "IRenderGraphBuilder.h"
#include "InputGraph.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace {

using namespace sonvia::input::test;
using List = std::vector<std::wstring>;

constexpr int kInputModule = 1;
const List kBuiltInTypes = {L"mp1", L"mp2", L"mp3", L"wav", L"aiff", L"ogg"};

TEST(InputModuleStart, CreatesItsPinnedPortsAndParametersWithASlotPerSource)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    IRenderGraphBuilder* builder = graph.Engine().GetGraphBuilder();
    bool registered = false;
    IInfoIterator<IModuleFactoryInfo*>* factories = builder->GetModuleFactories();
    for (factories->First(); !factories->IsDone(); factories->Next()) {
        if (factories->GetCurrent()->GetLibraryName() != L"libPennat.so")
            continue;
        registered = true;
        EXPECT_EQ(L"SourceFileIn", factories->GetCurrent()->GetModuleName());
        EXPECT_EQ(L"Reads data for various audio file formats", factories->GetCurrent()->GetDescription());
    }
    EXPECT_TRUE(registered);

    IInfoIterator<IPortInfo*>* ports = builder->GetOutputPorts(kInputModule);
    EXPECT_EQ(2, ports->GetCount());
    for (ports->First(); !ports->IsDone(); ports->Next()) {
        IPortInfo* port = ports->GetCurrent();
        if (port->GetPID() == 1) {
            EXPECT_STREQ(L"Source Out", port->GetName());
            EXPECT_EQ(20, port->GetPortNumber());
            EXPECT_EQ(3, port->GetConnection());
        } else {
            EXPECT_EQ(2, port->GetPID());
            EXPECT_STREQ(L"Source Gain Global", port->GetName());
            EXPECT_EQ(4, port->GetPortNumber());
        }
    }

    struct Row {
        int id;
        const wchar_t* name;
        const wchar_t* description;
        int items;
    };
    const Row rows[] = {
        {100, L"Num Sources", L"The number of mAudioSources.", 1},
        {101, L"Source FullName", L"The audio source filenames", 3},
        {102, L"Source Loop", L"Loops the given source.", 3},
        {103, L"Source Delay", L"Holds the individual delay of mAudioSources.", 3},
        {104, L"Source Gain", L"Holds the individual gain of mAudioSources.", 3},
        {105, L"Source Mute", L"Enables/Disables muting of an audio source", 3},
        {106, L"Audio File Channels Out", L"Returns the # of channels for each audio file.", 3},
        {107, L"Audio File Length Out", L"Returns the length of each audio file.", 3},
        {108, L"Audio File Info", L"Returns info about the audio file.", 1},
        {109, L"Playlist Info", L"", 1},
        {110, L"Input Reload", L"", 1},
        {111, L"File Types", L"", 3},
        {112, L"LXN Status", L"", 1},
    };
    IInfoIterator<IParameterInfo*>* listed = graph.Editor().GetParameters(kInputModule);
    EXPECT_EQ(13, listed->GetCount());
    for (const Row& row : rows) {
        IParameterInfo* parameter = nullptr;
        for (listed->First(); !listed->IsDone(); listed->Next())
            if (listed->GetCurrent()->GetParameterID() == row.id)
                parameter = listed->GetCurrent();
        ASSERT_NE(nullptr, parameter) << "id " << row.id;
        EXPECT_STREQ(row.name, parameter->GetParameterName());
        EXPECT_STREQ(row.description, parameter->GetParameterDescription());
        EXPECT_EQ(row.items, parameter->GetParameterItemCount()) << Narrow(row.name);
    }
    EXPECT_EQ(3.0f, graph.Value(100));
    // The placeholders name no file: nothing was tried at start-up.
    EXPECT_EQ(std::string::npos, graph.EngineLog().find("Could not play the file")) << graph.EngineLog();
    EXPECT_EQ(0.0f, graph.Value(106, 2));
}

TEST(InputModuleStart, OffersTheTypesOfTheAddOnsInTheApplicationFolder)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    EXPECT_EQ((List{L"mp1", L"mp2", L"mp3", L"wav", L"aiff", L"ogg", L"mp4", L"m4a", L"aac", L"flac"}),
              graph.Texts(111, 0));
    EXPECT_EQ((List{L"mp3", L"wav", L"aiff", L"ogg", L"aac", L"flac"}), graph.Texts(111, 1));
    EXPECT_EQ((List{L"m3u", L"pls"}), graph.Texts(111, 2));
    EXPECT_EQ(std::string::npos, graph.EngineLog().find("Could not load")) << graph.EngineLog();
}

// The add-ons' paths are built as UTF-8, whatever the folder is called.
TEST(InputModuleStart, LoadsTheAddOnsFromAnApplicationFolderOfAnyName)
{
    InputGraph graph(true, "Anwendung \xc3\x9c\xe2\x9c\x93");
    ASSERT_TRUE(graph.Ready());
    EXPECT_EQ(std::string::npos, graph.EngineLog().find("Could not load")) << graph.EngineLog();
    const std::string flac = graph.Media("song.flac");
    ASSERT_EQ("", WriteFlac(flac, MakeSignal(8000, 2), 2, 8000));
    EXPECT_EQ(0, graph.Load(0, flac)) << Narrow(graph.LastError());
}

TEST(InputModuleStart, InputReloadPicksUpAnAddOnCopiedLater)
{
    InputGraph graph(false);
    ASSERT_TRUE(graph.Ready());
    const std::string log = graph.EngineLog();
    EXPECT_NE(std::string::npos, log.find("Could not load AAC decoder")) << log;
    EXPECT_NE(std::string::npos, log.find("Could not load FLAC decoder")) << log;
    EXPECT_EQ(kBuiltInTypes, graph.Texts(111, 0));

    const std::string flac = graph.Media("song.flac");
    ASSERT_EQ("", WriteFlac(flac, MakeSignal(8000, 1), 1, 8000));
    EXPECT_EQ(1, graph.Load(0, flac));
    EXPECT_EQ(L"Could not play the file, " + Wide(flac), graph.LastError());

    graph.CopyAddOn("libbassflac.so");
    EXPECT_EQ(0, graph.Set(110, 1.0f));
    EXPECT_EQ(0.0f, graph.Value(110));
    EXPECT_EQ(0, graph.Load(0, flac));
    EXPECT_EQ(1.0f, graph.Value(106, 0));
    EXPECT_EQ(1000.0f, graph.Value(107, 0));
    // The parameter keeps the lists the module started with.
    EXPECT_EQ(kBuiltInTypes, graph.Texts(111, 0));
}

}  // namespace
