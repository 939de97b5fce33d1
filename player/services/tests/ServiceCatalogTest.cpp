// The program's services as the catalog makes them, started and closed by the
// core against the real engine and a real "SONVIA.db".
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "ServiceCatalog.h"

#include "CoreImporters.h"
#include "EventManager.h"
#include "ImportManager.h"
#include "LibrarySession.h"
#include "Library.h"
#include "PackageKeys.h"
#include "PluginManager.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "services/PathManager.h"
#include "support/LocalHttpServer.h"
#include "core/CoreImp.h"
#include "engine/CoreEngineHost.h"
#include "engine/Engine.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"

#include "SonviaAPI.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;
using Sonvia::CoreImp;

namespace {

// Each test gets its own fixture, but the core behind CoreImp::Get() is one object shared by them
// all, so whatever SetUp hands to it must be taken back in TearDown. Members are destroyed in
// reverse order: the catalog goes first and the toolkit last.
class ProgramServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home.Settings());
        // Written before a test calls Initialize, so the core starts with these settings. The
        // first test searches the log for start and close lines, hence the detailed level.
        Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                        "<configuration><appSettings><add key=\"LogLevel\" value=\"trace\"/>"
                                        // No usage-event pass: nothing leaves the machine.
                                        "<add key=\"EventInterval\" value=\"0\"/>"
                                        "</appSettings></configuration>");
        // The core gets a bare pointer to a fixture member, and needs it before CreateServices
        // asks the catalog for the services.
        CoreImp::Get().SetServiceCatalog(&catalog);
    }
    void TearDown() override
    {
        // Also runs when a failed ASSERT left the test early, and after tests that closed the
        // services themselves, so closing has to tolerate being repeated.
        CoreImp::Get().CloseServices();
        // The core outlives the fixture; without this it would keep a pointer to a destroyed
        // catalog.
        CoreImp::Get().SetServiceCatalog(nullptr);
    }

    // The import manager's worker is a toolkit thread: the toolkit outlives the services.
    wxInitializer wx;
    Sonvia::Testing::TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
    Sonvia::ServiceCatalog catalog;
};

// Goes through one whole life of the services: initialize, create, look at each through the core,
// close, then read the log. The ASSERT lines guard pointers that later lines use; the EXPECT lines
// let the test go on.
TEST_F(ProgramServices, StartAndCloseWithTheRealEngineAndLibrary)
{
    CoreImp& core = CoreImp::Get();
    core.Initialize(sonvia::FromPath(home.AppData()), false, false);
    core.CreateServices();

    ASSERT_NE(nullptr, SNV_GetEngineInstance()) << "the engine service connected the engine";
    Sonvia::Services::Engine* engine = core.GetEngine();
    ASSERT_NE(nullptr, engine);
    // The cast picks the engine's IEngine face, so both sides of the comparison reach the object
    // through the same interface.
    EXPECT_EQ(static_cast<Sonvia::API::IEngine*>(engine), core.GetService(Sonvia::API::IID_IEngine));
    EXPECT_EQ(1, engine->GetSourceCount());
    ASSERT_NE(nullptr, core.GetLibrary());
    EXPECT_EQ(static_cast<Sonvia::API::ILibrary*>(core.GetLibrary()), core.GetService(Sonvia::API::IID_ILibrary));
    EXPECT_TRUE(fs::exists(home.UserData() / "SONVIA.db")) << "the library opened its database";
    // The command manager knows the service by its command-group face. The dynamic_cast crosses to
    // the IService face of the same object, which shows that group "ae" is the engine service
    // itself and not another object.
    EXPECT_EQ(core.GetEngineService(), dynamic_cast<Sonvia::API::IService*>(core.GetCommandManager()->GetCommandGroup("ae")));

    Sonvia::API::IBase* client = core.GetService(Sonvia::API::IID_IWebClient);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(Sonvia::API::IID_IWebClient, client->GetInterfaceId());
    ASSERT_NE(nullptr, dynamic_cast<Sonvia::Net::WebClient*>(client));
    EXPECT_TRUE(dynamic_cast<Sonvia::Net::WebClient*>(client)->IsQuiet());
    // Gives back the reference obtained from GetService above; client is not used after this.
    client->Release();

    // The online services are the real ones; usage events have their player id.
    ASSERT_NE(nullptr, core.GetSyncManager());
    auto* events = core.GetEventManager();
    ASSERT_NE(nullptr, events);
    // A GUID written with dashes has 32 hexadecimal digits and 4 dashes, which makes 36
    // characters.
    EXPECT_EQ(36u, events->GetPlayerId().size());
    EXPECT_TRUE(fs::exists(sonvia::ToPath(core.GetPathManager()->GetMachineDataFolder()) / "SONVIA.dat"));
    // So is the plug-in manager, which serves "pm" (an empty plug-ins folder here).
    ASSERT_NE(nullptr, core.GetPluginManager());
    EXPECT_TRUE(core.GetPluginManager()->GetPlugins().empty());
    EXPECT_EQ(core.GetPluginManagerService(),
              dynamic_cast<Sonvia::API::IService*>(core.GetCommandManager()->GetCommandGroup("pm")));

    // Links and commands: a missing file plays nothing and fails nothing; text
    // commands of no other group reach the engine service.
    int flag = -1;
    // The flag starts at -1, so the 0 expected below can only have been written by this call.
    EXPECT_EQ(L"", core.GetCommandManager()->ExecuteUrl(L"/music/a.mp3", &flag));
    EXPECT_EQ(0, flag);
    EXPECT_TRUE(core.GetCommandManager()->ExecuteCommand(L"ListenerRotation", L"30"));
    EXPECT_FALSE(core.GetCommandManager()->ExecuteCommand(L"NoSuchCommand", L""));
    const std::wstring remote =
        L"http://127.0.0.1:" + std::to_wstring(sonvia::test::closedPort()) + L"/data/someone/remote.sns";
    // True says that the command was recognized, not that a skin was loaded. Nothing listens on
    // the closed port, so the fetch fails on the local machine.
    EXPECT_TRUE(core.GetCommandManager()->ExecuteCommand(L"LoadSkin", remote))
        << "nothing could be fetched, so nothing was loaded";
    // The settings from SetUp name no package key, so the current keys should still be the
    // defaults; the first byte stands for the rest.
    EXPECT_EQ(Sonvia::IO::PackageKeys::Defaults().Constant()[0], Sonvia::IO::PackageKeys::Current().Constant()[0]);

    // Closed here and not left to TearDown, because the shutdown lines searched for below are
    // written during the close.
    core.CloseServices();
    EXPECT_EQ(nullptr, SNV_GetEngineInstance()) << "disconnected at close";
    const std::string log = Sonvia::Testing::ReadWholeFile(home.Logs() / "app.log");
    // On a failure the message prints the missing line and then the whole log, so the cause can be
    // read from the test output.
    for (const char* line : {"Audio Engine: initialized successfully in", "Library Manager: initialized successfully in",
                             "Queue Manager: shutdown successfully in", "Library Manager: shutdown successfully in"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    // A second close with nothing left to close must do no harm; TearDown adds a third.
    core.CloseServices();
}

// A WAV file of silence: 16-bit mono at 44.1 kHz.
void WriteSilence(const fs::path& path, int frames)
{
    // Writes the lowest byte first, as WAV headers need: 44100 is 0xAC44, so word(44100, 4) gives
    // the bytes 44 AC 00 00.
    const auto word = [](uint32_t value, int bytes) {
        std::string text;
        for (int n = 0; n < bytes; ++n)
            text += static_cast<char>((value >> (8 * n)) & 0xff);
        return text;
    };
    // One mono 16-bit frame takes 2 bytes. The RIFF size counts what follows its own field: 36
    // header bytes plus the data. For 44100 frames the data is 88200 bytes, the RIFF size 88236
    // and the whole file 88244. The byte rate 88200 is 44100 frames of 2 bytes.
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    std::string file = "RIFF" + word(36 + data, 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(1, 2) +
                       word(44100, 4) + word(88200, 4) + word(2, 2) + word(16, 2) + "data" + word(data, 4);
    // Samples of 16 bits are signed, so zero bytes are silence.
    file.append(data, '\0');
    Sonvia::Testing::WriteWholeFile(path, file);
}

TEST_F(ProgramServices, ThePlaylistManagerServesPlaylistsTransportAndTheEngineService)
{
    CoreImp& core = CoreImp::Get();
    core.Initialize(sonvia::FromPath(home.AppData()), false, false);
    core.CreateServices();

    Sonvia::Services::PlaylistManager* playlists = core.GetPlaylistManager();
    ASSERT_NE(nullptr, playlists);
    // The playlist manager is served under two interface ids. Each cast selects the face that
    // belongs to the id, and both lead to the same object.
    EXPECT_EQ(static_cast<Sonvia::API::ITransport*>(playlists), core.GetService(Sonvia::API::IID_ITransport));
    EXPECT_EQ(static_cast<Sonvia::API::IPlaylistManager*>(playlists),
              core.GetService(Sonvia::API::IID_IPlaylistManager));
    EXPECT_EQ(core.GetPlaylistManagerService(),
              dynamic_cast<Sonvia::API::IService*>(core.GetCommandManager()->GetCommandGroup("qm")));
    // -2 is the library playlist, which is active at the start.
    EXPECT_EQ(-2, playlists->GetActivePlaylistId());

    // A link to a file adds it to the active playlist and plays it; the engine
    // service hears of the current entry through its host.
    const fs::path song = home.UserData() / "song.wav";
    // Thirty seconds of sound, 1,323,000 frames, so that the song does not run out before the
    // checks of IsPlaying.
    WriteSilence(song, 44100 * 30);
    int flag = -1;
    core.GetCommandManager()->ExecuteUrl(sonvia::FromPath(song), &flag);
    // The playlist was empty, so the added file has index 0.
    EXPECT_EQ(0, playlists->GetCurrentIndex());
    EXPECT_TRUE(playlists->IsPlaying());
    // A host of the test's own over the same core: it sees the state that the link has just
    // produced.
    Sonvia::Services::CoreEngineHost host(core);
    std::wstring location;
    // Starts as true, so the false expected below must come from the host.
    bool isProtected = true;
    ASSERT_TRUE(host.GetCurrentEntry(location, isProtected));
    EXPECT_EQ(sonvia::FromPath(song), location);
    EXPECT_FALSE(isProtected);
    playlists->Stop();
    // Stop keeps the entry current, so the host can start it again without being told which one.
    host.PlayCurrentEntry(false);
    EXPECT_TRUE(playlists->IsPlaying());
    // A playlist that cannot be fetched comes back as empty text, not as an exception.
    EXPECT_EQ(L"", host.FetchRemotePlaylist(L"http://127.0.0.1:" + std::to_wstring(sonvia::test::closedPort()) +
                                            L"/list.m3u"));
    core.CloseServices();
}

// The real import manager with the main window's two importers: the folder
// importer reads tags through the core's engine service into the core's library.
TEST_F(ProgramServices, TheImportManagerReadsTagsThroughTheCoresEngineService)
{
    // The import worker needs the toolkit, so without it the test stops before any service is
    // created.
    ASSERT_TRUE(wx.IsOk());
    CoreImp& core = CoreImp::Get();
    core.Initialize(sonvia::FromPath(home.AppData()), false, false);
    core.CreateServices();
    auto* imports = core.GetImportManager();
    ASSERT_NE(nullptr, imports);
    EXPECT_STREQ("Import Manager", imports->GetName());

    // The import manager finds these very objects, as the pointer comparisons below show, so they
    // must live as long as they are registered. Declared before the worker guard, they are
    // destroyed after the worker is joined.
    Sonvia::CoreImporters importers;
    importers.Register();
    EXPECT_EQ(&importers.ITunes(), imports->FindImporter(L"itunes"));
    EXPECT_EQ(&importers.Files(), imports->FindImporter(L"files"));
    // The options as the main window fires them once the importers are there.
    core.GetConfiguration()->GetOptions().FireChanged(0);
    std::vector<std::wstring> paths;
    imports->GetImportPaths(L"itunes", paths);
    EXPECT_EQ(std::vector<std::wstring>{core.GetPathManager()->GetMusicFolder() + L"/iTunes/iTunes Music Library.xml"},
              paths);

    const fs::path song = sonvia::ToPath(core.GetPathManager()->GetMusicFolder()) / "Tone Song.wav";
    fs::create_directories(song.parent_path());
    // One second of sound without any tags, so the title checked below has to come from the file
    // name.
    WriteSilence(song, 44100);
    struct Done : Sonvia::API::IEventHandler {
        int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
        {
            std::lock_guard<std::mutex> guard(lock);
            // Counted under the lock because the worker writes the count while the test thread
            // reads it; the notification then wakes the waiting test.
            ++count;
            changed.notify_all();
            return 0;
        }
        SONVIA_RESERVED_SLOTS
        std::mutex lock;
        std::condition_variable changed;
        int count = 0;
    } done;
    Sonvia::Testing::Subscription doneHeld(imports->ImportDone, done);
    // ImportDone runs on the import worker, and a handler let go may still be
    // in a call: however the test ends, the worker is joined first.
    struct WorkerJoined {
        Sonvia::Services::ImportManager* manager;
        // Locals are destroyed in reverse order. Declared after the handler and its subscription,
        // this guard closes the manager while both still exist. The core closes the manager again
        // in TearDown.
        ~WorkerJoined() { manager->Close(); }
    } joined{imports};
    imports->QueueImport(L"files", {sonvia::FromPath(song)}, -2, L"");
    {
        // No GUI marshaller here: ImportDone runs on the worker.
        std::unique_lock<std::mutex> lock(done.lock);
        // The condition is checked before waiting, so an import that finished earlier is not
        // missed, and a wake-up without a cause does not end the wait. The 60 seconds keep a stuck
        // import from hanging the test.
        ASSERT_TRUE(done.changed.wait_for(lock, std::chrono::seconds(60), [&] { return done.count == 1; }));
    }

    Sonvia::Services::Library* library = core.GetLibrary();
    // Covers the library reads below. Declared after the worker guard, it ends before the manager
    // is closed.
    Sonvia::Services::LibrarySession session(*library);
    Sonvia::API::MetaMap record;
    ASSERT_TRUE(library->GetSongMetadata(sonvia::FromPath(song), record));
    EXPECT_EQ(L"Tone Song", record[Sonvia::API::NAME]);
    EXPECT_EQ(L"44100", record[Sonvia::API::SAMPLE_RATE]);
    // The time is in milliseconds: 44100 frames at 44100 per second last 1000.
    EXPECT_EQ(L"1000", record[Sonvia::API::TIME]);

    // The importers are local to this test, so the manager must forget them before they are
    // destroyed.
    importers.Unregister();
    EXPECT_EQ(nullptr, imports->FindImporter(L"files"));
}

// Replaces the settings file from SetUp before Initialize. The catalog already exists by then, so
// this also shows that the keys are not fixed when it is constructed. No services need to be
// created.
TEST_F(ProgramServices, PackageKeysComeFromTheSettings)
{
    Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                    "<configuration><appSettings><add key=\"LegacyPackageKey\" "
                                    "value=\"00112233445566778899aabbccddeeff\"/></appSettings></configuration>");
    CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    EXPECT_EQ(0x00, Sonvia::IO::PackageKeys::Current().Legacy()[0]);
    // 32 hexadecimal digits make 16 bytes, so index 15 is the last one; the two checks cover both
    // ends of the key.
    EXPECT_EQ(0xff, Sonvia::IO::PackageKeys::Current().Legacy()[15]);
}

}  // namespace
