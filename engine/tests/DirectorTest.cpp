/*
 * Tests the engine's life cycle through its public entry points: connecting, connecting again,
 * disconnecting and rebuilding. Each test works on its own temporary folder object, and checks
 * results through the engine's configuration, its last error and the log file on disk. The engine
 * is shared by the whole process, so every test has to end disconnected or the next one would be
 * handed the old engine.
 */
#include "EngineEntryPoints.h"
#include "EngineFolders.h"
#include "IConfiguration.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>

namespace {

// Linux lists one directory per thread under /proc/self/task, so counting the names that do not
// start with a dot gives the thread count. It returns 0 if the directory cannot be opened.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

class Director : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, and before the folders member is
    // destroyed. Disconnecting a second time does no harm, as a call without an engine just
    // returns 0.
    void TearDown() override { DisconnectFromAudioEngine(); }
    EngineFolders folders;
};

// Only the application, log and temp paths come from the caller; the other five are expected under
// the application folder.
TEST_F(Director, ConnectDerivesTheEightFolders)
{
    struct Case {
        const char* label;
        std::string app;       // as given by the caller
        std::string log;       // "" leaves the default
        std::string temp;
        std::string expectApp, expectLog, expectTemp;
    };
    const std::string a = folders.App();
    // The second case fixes a detail that is easy to lose: a separator already present is doubled
    // in the application path, yet the folders derived from it, such as "/Modules/", still have a
    // single one.
    const Case cases[] = {
        {"no_trailing_separator", a, "", "", a + "/", "/var/log/sonvia/", a + "/temp/"},
        {"trailing_separator_doubled_by_SetPaths", a + "/", "", "", a + "//", "/var/log/sonvia/", a + "/temp/"},
        {"caller_log_and_temp", a, folders.Log(), folders.Temp(), a + "/", folders.Log() + "/", folders.Temp() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EnginePaths given;
        given.AppPath = Wide(c.app);
        given.LogPath = Wide(c.log);
        given.TempPath = Wide(c.temp);
        IAudioEngine* engine = nullptr;
        ASSERT_EQ(0, ConnectToAudioEngine(&engine, &given));
        ASSERT_NE(nullptr, engine);
        const EnginePaths paths = engine->GetConfiguration()->GetPaths();
        EXPECT_EQ(c.expectApp, Narrow(paths.AppPath));
        EXPECT_EQ(a + "/KOVA Files/", Narrow(paths.KovaFilesPath));
        EXPECT_EQ(a + "/Modules/", Narrow(paths.ModulePath));
        EXPECT_EQ(a + "/Module Files/", Narrow(paths.ModuleFilesPath));
        EXPECT_EQ(a + "/Module Utilities/", Narrow(paths.ModuleUtilitiesPath));
        EXPECT_EQ(a + "/ports/", Narrow(paths.PortPath));
        EXPECT_EQ(c.expectLog, Narrow(paths.LogPath));
        EXPECT_EQ(c.expectTemp, Narrow(paths.TempPath));
        // Needed within the loop: without it the next connect would return the existing engine,
        // still holding the previous case's paths.
        EXPECT_EQ(0, DisconnectFromAudioEngine());
    }
}

TEST_F(Director, SecondConnectReturnsTheSameEngine)
{
    const EnginePaths paths = folders.Paths();
    IAudioEngine* first = nullptr;
    IAudioEngine* second = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&first, &paths));
    WriteToLog(4, L"before");
    // Writing a line between the two connects makes a hidden second initialisation visible,
    // because that would empty the log and lose "before".
    ASSERT_EQ(0, ConnectToAudioEngine(&second, &paths));
    EXPECT_EQ(first, second);
    // Not initialised again: the engine log was not emptied.
    EXPECT_NE(std::string::npos, folders.ReadLog("Engine.log").find("before"));
}

TEST_F(Director, ReconnectRebuildsFromTheNewFolders)
{
    EngineFolders other;
    const EnginePaths firstPaths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &firstPaths));
    WriteToLog(5, L"first engine");
    ASSERT_EQ(0, DisconnectFromAudioEngine());

    EnginePaths secondPaths = other.Paths();
    // With no temp path given, the new engine must derive one from the second application folder,
    // not keep the first engine's.
    secondPaths.TempPath.clear();
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &secondPaths));
    EXPECT_EQ(other.App() + "/temp/", Narrow(engine->GetConfiguration()->GetPaths().TempPath));
    // The message logged at level 5 before the disconnect must not survive as the new engine's
    // last error.
    EXPECT_STREQ(L"", engine->GetLastError()) << "the error manager is rebuilt";
    WriteToLog(4, L"second engine");
    EXPECT_NE(std::string::npos, other.ReadLog("Engine.log").find("second engine"));
}

// Load and Save are expected to return 0 for an arbitrary name, and the default file name keeps
// its backslash on this platform too.
TEST_F(Director, SerializerFacade)
{
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    ISerializer* serializer = engine->GetSerializer();
    ASSERT_NE(nullptr, serializer);
    EXPECT_STREQ(L"KOVA Files\\Untitled", serializer->GetFileName());
    EXPECT_EQ(0, serializer->Load(L"anything"));
    EXPECT_EQ(0, serializer->Save(L"anything"));
    serializer->SetUnsaved();
    EXPECT_FALSE(serializer->IsSaved());
    ASSERT_EQ(0, DisconnectFromAudioEngine());
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    // The serializer is fetched again from the new engine, since the earlier pointer belongs to
    // the one that was disconnected.
    EXPECT_FALSE(engine->GetSerializer()->IsSaved()) << "the saved flag outlives the engine";
}

// Uses no fixture, so nothing connects or disconnects around it and the first calls really run
// without an engine. The test has to disconnect by itself at the end.
TEST(DirectorWithoutEngine, CallsBeforeConnectDoNothing)
{
    EXPECT_EQ(0, DisconnectFromAudioEngine());
    EXPECT_EQ(0, LoadConfiguration());
    WriteToLog(5, L"nobody listens");

    EngineFolders folders;
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    EXPECT_STREQ(L"", engine->GetLastError()) << "an error logged before the engine is not the engine's";
    EXPECT_EQ(0, DisconnectFromAudioEngine());
}

TEST_F(Director, ConnectDisconnectCyclesLeaveNoThreadBehind)
{
    const EnginePaths paths = folders.Paths();
    // One cycle first: a sanitizer runtime may start a thread of its own.
    IAudioEngine* warmUp = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&warmUp, &paths));
    ASSERT_EQ(0, DisconnectFromAudioEngine());
    // Taken after the warm-up and while disconnected, so the baseline includes threads that stay
    // for the process but none that belong to an engine.
    const int before = threadCount();
    // A hundred cycles make even an occasional leftover thread likely to show in the final count.
    for (int i = 0; i < 100; ++i) {
        IAudioEngine* engine = nullptr;
        ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
        WriteToLog(2, L"cycle");
        ASSERT_EQ(0, DisconnectFromAudioEngine());
    }
    EXPECT_EQ(before, threadCount());
}

}  // namespace
