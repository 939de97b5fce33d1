// The whole program started against an online service that accepts and
// never answers what the web task asks for at start (the media list, the
// search providers' list, a provider's site icon): the window is drawn and
// takes a click meanwhile, the song given as first argument plays, and
// SIGTERM ends the program, and the transfers with it, with 0, leaving no
// download behind.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"
#include "WebProgramTesting.h"

#include "SearchProviders.h"
#include "SonviaApp.h"

#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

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

struct Case {
    const char* name;
    // The providers' list answers (and the provider's icon never does);
    // otherwise the list itself never answers.
    bool listAnswers;
};

class WebStartProgram : public ::testing::TestWithParam<Case> {};

TEST_P(WebStartProgram, TheWindowWorksTheFirstArgumentPlaysAndSigtermEndsItWhileTheServiceIsSilent)
{
    const Case& c = GetParam();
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
    if (c.listAnswers) {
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
    home.SetAppSetting("HomeUrl", server.url("/sonvia/home"));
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
    const std::string waitedFor = c.listAnswers ? "icon" : "list";

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("the transfers are held",
                 [asked, waitedFor](SonviaApp&) {
                     return fs::exists(asked / "media") && fs::exists(asked / waitedFor) &&
                            Sonvia::UI::Panels::SearchProviders::IsFetching();
                 },
                 30000)
        .Then("watch the pointer", [](SonviaApp&) { wxEvtHandler::AddFilter(&presses); })
        .Click("mTaskPanel")
        .WaitFor("the click arrived", [](SonviaApp&) { return presses.pressed; })
        .Then("stop watching", [](SonviaApp&) { wxEvtHandler::RemoveFilter(&presses); })
        .WaitFor("the first argument plays", [](SonviaApp&) { return Plays(song); }, 30000)
        .WaitFor("the providers are as the list says",
                 [listAnswers = c.listAnswers](SonviaApp&) {
                     return Sonvia::UI::Panels::SearchProviders::Get().size() == (listAnswers ? 1u : 0u);
                 })
        .WaitFor("still held", [](SonviaApp&) { return Sonvia::UI::Panels::SearchProviders::IsFetching(); })
        .Then("terminate", [](SonviaApp&) { ::raise(SIGTERM); });
    // Transfers without a time limit: a run whose close does not end them
    // hangs, and the generous deadline fails it.
    const ProgramOutcome outcome = ChildProgram(home, script, {song}).Run(180000);
    for (const char* step : {"ok window", "ok the transfers are held", "ok the click arrived",
                             "ok the first argument plays", "ok the providers are as the list says", "ok still held"})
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
                         ::testing::Values(Case{"TheListHangs", false}, Case{"AnIconHangs", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
