// main() of the in-process GUI tests: a private home and X server, the
// toolkit started once, an active event loop, every modal dialog answered
// (ModalAnswers), a toolkit assertion failing the running test, and a web
// transfer on the toolkit's thread aborting the tests.
#include "CrashTrace.h"
#include "GuiTesting.h"
#include "ProcessStateCheck.h"
#include "ProgramHome.h"
#include "XvfbServer.h"
#include "support/TemporaryFolderWatch.h"

#include "ExceptionReport.h"
#include "WebClient.h"
#include "helpers/Utf8Text.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Sonvia::Testing {
void RecordMainLoopException(const std::string& text);
}

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // What the program's hook would report, kept for the test to look at.
    bool OnExceptionInMainLoop() override
    {
        const auto report = Sonvia::UI::ExceptionReport::Describe(Sonvia::UI::ExceptionReport::Hook::MainLoop,
                                                                  std::current_exception());
        Sonvia::Testing::RecordMainLoopException(Sonvia::Helpers::ToUtf8(report.text));
        return true;
    }
};

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE() << "wx assertion failed at " << file << ":" << line << " in " << function << "(): " << condition
                  << " " << message;
}

}  // namespace

int main(int argc, char** argv)
{
    // A repeat of the tests starts from the shared state the first run found
    // (a binary's core, the views' world), not from what the tests left.
    GTEST_FLAG_SET(recreate_environments_when_repeating, true);
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!sonvia::test::WatchTemporaryFolder(error)) {
        std::fprintf(stderr, "no temporary folder: %s\n", error.c_str());
        return 1;
    }
    Sonvia::Testing::InstallCrashTrace();
    // The views' world makes its panels once, in the first test that needs them.
    Sonvia::Testing::ProcessStateCheck::Install(Sonvia::Testing::ProcessStateCheck::Groups::Unchecked);
    Sonvia::Testing::XvfbServer xvfb;
    if (!xvfb.Start("1600x1200x24", error)) {
        std::fprintf(stderr, "no X server: %s\n", error.c_str());
        return 1;
    }
    int result = 1;
    {
        // The toolkit's own files (caches, settings) go into a private home too.
        Sonvia::Testing::ProgramHome home(xvfb.Display());
        home.ApplyToThisProcess();
        // GLib reads the user folders once per process, and the toolkit and
        // WebKit write there for the rest of it (caches, cookie salt, GTK
        // settings). Fix them on this home now: otherwise the first test to
        // ask pins its own temporary home, which is then written into again
        // after that test removed it and is left behind.
        g_get_home_dir();
        g_get_user_config_dir();
        g_get_user_data_dir();
        g_get_user_cache_dir();
        g_get_user_state_dir();
        g_get_user_runtime_dir();
        wxApp::SetInstance(new GuiTestApp());
        if (wxEntryStart(argc, argv) && wxTheApp->CallOnInit()) {
            wxInitAllImageHandlers();
            delete wxLog::SetActiveTarget(new wxLogStderr());
            wxSetAssertHandler(&FailOnAssert);
            // A web transfer on the window's thread ends the tests loudly.
            Sonvia::Net::WebClient::SetGuiThread(std::this_thread::get_id());
            Sonvia::Net::WebClient::SetGuiThreadTransfersFatal(true);
            Sonvia::Testing::ModalAnswers::Get().Register();
            {
                wxGUIEventLoop loop;
                wxEventLoopActivator active(&loop);
                result = RUN_ALL_TESTS();
            }
            if (!Sonvia::Testing::EndWorkers()) {
                std::fflush(nullptr);
                std::_Exit(1);
            }
            Sonvia::Testing::ModalAnswers::Get().Unregister();
            wxTheApp->OnExit();
        } else {
            std::fprintf(stderr, "the toolkit did not start\n");
        }
        wxEntryCleanup();
    }
    xvfb.Stop();
    return result;
}
