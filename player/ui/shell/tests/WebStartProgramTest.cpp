// The whole program started against an online service that accepts and
// never answers what the web task asks for at start (the media list, the
// search providers' list, a provider's site icon), or whose home host takes
// no connection at all (its port drops them): the window is drawn and takes
// a click meanwhile, the song given as first argument plays, and SIGTERM
// ends the program, and the transfers with it, with 0, leaving no download
// behind.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"
#include "WebProgramTesting.h"

#include "BrowserControl.h"
#include "BrowserPanel.h"
#include "BrowserTask.h"
#include "SearchProviders.h"
#include "SonviaApp.h"

#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "services/TaskManager.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::Plays;
using Sonvia::Testing::PressWatch;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// A site of a search provider that is not the service's: its icon is asked
// of it through the proxy the program is given, which is the test's server.
const char* const IconAddress = "http://www.icons.test/favicon.ico";

// The address the home task's page shows; "" before it has one.
std::wstring HomePage()
{
    Sonvia::Services::TaskManager* tasks = Sonvia::CoreImp::Get().GetTaskManager();
    auto* task = dynamic_cast<Sonvia::UI::Panels::BrowserTask*>(tasks != nullptr ? tasks->FindTask(0) : nullptr);
    Sonvia::UI::Panels::BrowserPanel* view = task != nullptr ? task->GetBrowserView() : nullptr;
    return view != nullptr && view->GetBrowser() != nullptr ? view->GetBrowser()->GetCurrentURL() : std::wstring();
}

enum class Silence {
    List,         // the providers' list never answers
    Icon,         // the list answers, the provider's icon never does
    HomeConnect,  // the home host's port never takes the connection
};

struct Case {
    const char* name;
    Silence silence;
};

// A case is shown by its name: a test's name is then the same in every build.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class WebStartProgram : public ::testing::TestWithParam<Case> {};

TEST_P(WebStartProgram, TheWindowWorksTheFirstArgumentPlaysAndSigtermEndsItWhileTheServiceIsSilent)
{
    const Case& c = GetParam();
    const bool listAnswers = c.silence == Silence::Icon;
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    // The server notes each silent request it holds in a file the program's
    // script can see.
    const fs::path asked = home.Root() / "asked";
    fs::create_directories(asked);
    sonvia::test::LocalHttpServer server;
    const auto silent = [&server, asked](const std::string& target, const std::string& note) {
        server.route(target, [asked, note](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
            std::ofstream(asked / note) << "asked";
            reply.waitForClose(std::chrono::minutes(10));
        });
    };
    server.route("/sonvia/home", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, "<html><body>home</body></html>", "text/html");
    });
    silent("/media.xml", "media");
    if (listAnswers) {
        server.route("/search.xml", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
            reply.sendResponse(200,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OpenSearchDescriptions>"
                               "<OpenSearchDescription><ShortName>Icons</ShortName><Description>Find</Description>"
                               "<Url type=\"text/html\" template=\"http://www.icons.test/find?q={searchTerms}\"/>"
                               "</OpenSearchDescription></OpenSearchDescriptions>\n",
                               "text/xml");
        });
        silent(IconAddress, "icon");
        const std::string proxy = "http://127.0.0.1:" + std::to_string(server.port());
        home.SetEnvironment("http_proxy", proxy);
        home.SetEnvironment("no_proxy", "127.0.0.1,localhost");
    } else {
        silent("/search.xml", "list");
    }
    // Its connections wait in a full queue: nothing refuses them.
    sonvia::test::UnansweredPort dropping;
    home.SetAppSetting("HomeUrl", c.silence == Silence::HomeConnect
                                      ? "http://127.0.0.1:" + std::to_string(dropping.port()) + "/sonvia/home"
                                      : server.url("/sonvia/home"));
    home.SetAppSetting("MediaXmlUrl", server.url("/media.xml"));
    home.SetAppSetting("SearchXmlUrl", server.url("/search.xml"));
    for (const char* key : {"AdvertUrl", "OnlineFoldersUrl", "OnlineMediaUrl"})
        home.SetAppSetting(key, server.url(std::string("/none/") + key));
    // No time limit on transfers: only the close can end them.
    home.SetAppSetting("TotalTimeout", "0");
    const fs::path music = home.Root() / "home" / "Music";
    fs::create_directories(music);
    static std::string song;
    song = (music / "first.wav").string();
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(30 * 44100, 2), 2, 44100));
    static PressWatch presses;
    const std::string waitedFor = listAnswers ? "icon" : "list";

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000);
    if (c.silence != Silence::HomeConnect)
        script.WaitFor("the transfers are held",
                       [asked, waitedFor](SonviaApp&) {
                           return fs::exists(asked / "media") && fs::exists(asked / waitedFor) &&
                                  Sonvia::UI::Panels::SearchProviders::IsFetching();
                       },
                       30000);
    script.Then("watch the pointer", [](SonviaApp&) { wxEvtHandler::AddFilter(&presses); })
        .Click("mTaskPanel")
        .WaitFor("the click arrived", [](SonviaApp&) { return presses.pressed; })
        .Then("stop watching", [](SonviaApp&) { wxEvtHandler::RemoveFilter(&presses); })
        .WaitFor("the first argument plays", [](SonviaApp&) { return Plays(song); }, 30000)
        .WaitFor("the providers are as the list says", [listAnswers](SonviaApp&) {
            return Sonvia::UI::Panels::SearchProviders::Get().size() == (listAnswers ? 1u : 0u);
        });
    if (c.silence == Silence::HomeConnect)
        script.WaitFor("the home page says the service cannot be reached", [](SonviaApp&) {
            return HomePage().find(Sonvia::UI::Panels::BrowserPanel::NoConnectionPage) != std::wstring::npos;
        });
    else
        script.WaitFor("still held", [](SonviaApp&) { return Sonvia::UI::Panels::SearchProviders::IsFetching(); });
    script.Then("terminate", [](SonviaApp&) { ::raise(SIGTERM); });
    // Transfers without a time limit: a run whose close does not end them
    // hangs, and the generous deadline fails it.
    const ProgramOutcome outcome = ChildProgram(home, script, {song}).Run(180000);
    std::vector<std::string> steps = {"ok window", "ok the click arrived", "ok the first argument plays",
                                      "ok the providers are as the list says"};
    if (c.silence == Silence::HomeConnect)
        steps.push_back("ok the home page says the service cannot be reached");
    else
        steps.insert(steps.end(), {"ok the transfers are held", "ok still held"});
    for (const std::string& step : steps)
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const auto& entry : fs::recursive_directory_iterator(home.UserData())) {
        const std::string name = entry.path().filename().string();
        for (const char* left : {"media-", "search-", "icon-", ".part"})
            EXPECT_EQ(std::string::npos, name.find(left)) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Silent, WebStartProgram,
                         ::testing::Values(Case{"TheListHangs", Silence::List}, Case{"AnIconHangs", Silence::Icon},
                                           Case{"TheHomeHostTakesNoConnection", Silence::HomeConnect}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
