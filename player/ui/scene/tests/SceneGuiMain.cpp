// The window tests' program: the toolkit under Xvfb, a private home, the
// program's services brought up once through the real catalog, and the main
// thread as the GUI thread of the core's events.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "GuiThreadPost.h"
#include "ProcessStateCheck.h"
#include "SceneGuiSupport.h"
#include "ServiceCatalog.h"
#include "WebClient.h"
#include "support/TemporaryFolderWatch.h"

#include "errors/Exception.h"
#include "engine/Engine.h"
#include "events/EventDelivery.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace Sonvia::Testing {

GuiQueue& Gui()
{
    static GuiQueue queue;
    return queue;
}

bool EngineBarrier(MoviePeer& peer)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    const bool wanted = !engine->GetRecordMode();
    if (!peer.Send(std::string("RecordMode,0,") + (wanted ? "1" : "0")))
        return false;
    return PumpUntil([&] { return engine->GetRecordMode() == wanted; });
}

}  // namespace Sonvia::Testing

namespace {

class SceneTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE() << "toolkit assertion " << condition << " in " << function << " (" << file << ":" << line
                  << "): " << message;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(SceneTestApp);

int main(int argc, char** argv)
{
    using namespace Sonvia;
    ::testing::InitGoogleTest(&argc, argv);
    Testing::ProcessStateCheck::Install();
    std::string error;
    if (!sonvia::test::WatchTemporaryFolder(error)) {
        std::fprintf(stderr, "no temporary folder: %s\n", error.c_str());
        return 1;
    }
    Testing::TemporaryHome home;
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // The toolkit's settings store (dconf) writes into the runtime folder:
    // the home's own, which goes with it.
    const std::filesystem::path runtime = home.Root() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Mesa writes its shader cache behind, even after the tests have ended.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (!wxEntryStart(argc, argv) || wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the toolkit did not start (no display?)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler(&FailOnAssert);
    // A web transfer on the window's thread ends the tests loudly.
    Net::WebClient::SetGuiThread(std::this_thread::get_id());
    Net::WebClient::SetGuiThreadTransfersFatal(true);

    // What ships with the program, and settings that keep everything on this machine.
    std::filesystem::create_directories(home.AppData());
    Testing::WriteWholeFile(home.AppData() / "NotFound.swf", Testing::PlainSwf());
    std::filesystem::create_directories(home.Settings());
    Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                            "<configuration><appSettings><add key=\"EventInterval\" value=\"0\"/>"
                            "<add key=\"ConnectionTimeout\" value=\"5\"/></appSettings></configuration>");
    ServiceCatalog catalog;
    CoreImp& core = CoreImp::Get();
    core.SetServiceCatalog(&catalog);
    int result = 1;
    try {
        core.Initialize(sonvia::FromPath(home.AppData()), false, false);
        core.CreateServices();
        EventDelivery::SetMarshaller(&Testing::Gui());
        result = RUN_ALL_TESTS();
    } catch (const Exception& error) {
        std::fprintf(stderr, "the services did not start: %s\n", error.GetMessageUtf8().c_str());
    }
    EventDelivery::SetMarshaller(nullptr);
    Testing::Gui().ReleaseAll();
    // As the program ends: the services' workers too are let go and waited for.
    UI::GuiThreadPost::Close();
    core.CloseServices();
    if (core.WorkersLeftRunning()) {
        std::fprintf(stderr, "workers the tests let go still run (the log names them)\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    core.SetServiceCatalog(nullptr);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
