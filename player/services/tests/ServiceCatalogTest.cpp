// The program's services as the catalog makes them, started and closed by the
// core against the real engine and a real "SONVIA.db".
#include "CoreTestSupport.h"
#include "ServiceCatalog.h"

#include "EventManager.h"
#include "Library.h"
#include "PackageKeys.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "services/PathManager.h"
#include "support/LocalHttpServer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"

#include "SonviaAPI.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Sonvia::CoreImp;

namespace {

class ProgramServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home.Settings());
        Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                        "<configuration><appSettings><add key=\"LogLevel\" value=\"trace\"/>"
                                        // No usage-event pass: nothing leaves the machine.
                                        "<add key=\"EventInterval\" value=\"0\"/>"
                                        "</appSettings></configuration>");
        CoreImp::Get().SetServiceCatalog(&catalog);
    }
    void TearDown() override
    {
        CoreImp::Get().CloseServices();
        CoreImp::Get().SetServiceCatalog(nullptr);
    }

    Sonvia::Testing::TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
    Sonvia::ServiceCatalog catalog;
};

TEST_F(ProgramServices, StartAndCloseWithTheRealEngineAndLibrary)
{
    CoreImp& core = CoreImp::Get();
    core.Initialize(home.AppData().wstring(), false, false);
    core.CreateServices();

    ASSERT_NE(nullptr, SNV_GetEngineInstance()) << "the engine service connected the engine";
    Sonvia::Services::Engine* engine = core.GetEngine();
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(static_cast<Sonvia::API::IEngine*>(engine), core.GetService(Sonvia::API::IID_IEngine));
    EXPECT_EQ(1, engine->GetSourceCount());
    ASSERT_NE(nullptr, core.GetLibrary());
    EXPECT_EQ(static_cast<Sonvia::API::ILibrary*>(core.GetLibrary()), core.GetService(Sonvia::API::IID_ILibrary));
    EXPECT_TRUE(fs::exists(home.UserData() / "SONVIA.db")) << "the library opened its database";
    EXPECT_EQ(core.GetEngineService(), dynamic_cast<Sonvia::API::IService*>(core.GetCommandManager()->GetCommandGroup("ae")));

    Sonvia::API::IBase* client = core.GetService(Sonvia::API::IID_IWebClient);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(Sonvia::API::IID_IWebClient, client->GetInterfaceId());
    ASSERT_NE(nullptr, dynamic_cast<Sonvia::Net::WebClient*>(client));
    EXPECT_TRUE(dynamic_cast<Sonvia::Net::WebClient*>(client)->IsQuiet());
    client->Release();

    // The online services are the real ones; usage events have their player id.
    ASSERT_NE(nullptr, core.GetSyncManager());
    auto* events = core.GetEventManager();
    ASSERT_NE(nullptr, events);
    EXPECT_EQ(36u, events->GetPlayerId().size());
    EXPECT_TRUE(fs::exists(fs::path(core.GetPathManager()->GetMachineDataFolder()) / "SONVIA.dat"));

    // What the stand-ins do with links and commands: nothing plays yet, nothing
    // fails; text commands of no other group reach the engine service.
    int flag = -1;
    EXPECT_EQ(L"", core.GetCommandManager()->ExecuteUrl(L"/music/a.mp3", &flag));
    EXPECT_EQ(0, flag);
    EXPECT_TRUE(core.GetCommandManager()->ExecuteCommand(L"ListenerRotation", L"30"));
    EXPECT_FALSE(core.GetCommandManager()->ExecuteCommand(L"NoSuchCommand", L""));
    const std::wstring remote =
        L"http://127.0.0.1:" + std::to_wstring(sonvia::test::closedPort()) + L"/data/someone/remote.sns";
    EXPECT_TRUE(core.GetCommandManager()->ExecuteCommand(L"LoadSkin", remote))
        << "nothing could be fetched, so nothing was loaded";
    EXPECT_EQ(Sonvia::IO::PackageKeys::Defaults().Constant()[0], Sonvia::IO::PackageKeys::Current().Constant()[0]);

    core.CloseServices();
    EXPECT_EQ(nullptr, SNV_GetEngineInstance()) << "disconnected at close";
    const std::string log = Sonvia::Testing::ReadWholeFile(home.Logs() / "app.log");
    for (const char* line : {"Audio Engine: initialized successfully in", "Library Manager: initialized successfully in",
                             "Queue Manager: shutdown successfully in", "Library Manager: shutdown successfully in"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    core.CloseServices();
}

TEST_F(ProgramServices, PackageKeysComeFromTheSettings)
{
    Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                    "<configuration><appSettings><add key=\"LegacyPackageKey\" "
                                    "value=\"00112233445566778899aabbccddeeff\"/></appSettings></configuration>");
    CoreImp::Get().Initialize(home.AppData().wstring(), false, false);
    EXPECT_EQ(0x00, Sonvia::IO::PackageKeys::Current().Legacy()[0]);
    EXPECT_EQ(0xff, Sonvia::IO::PackageKeys::Current().Legacy()[15]);
}

}  // namespace
