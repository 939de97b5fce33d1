// The whole program while name lookups never get an answer (a name server
// that never answers, for the hosts the test lists): a close, however it is
// asked for, ends the program with 0 although transfers sit in lookups that
// never end, and a click on another page's media link while that page's scan
// sits in such a lookup leaves the window answering. A lookup that never
// ends makes any wait for its thread a hang, which the run's deadline fails.
#include "ChildProgram.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "WebProgramTesting.h"
#include "XvfbServer.h"

#include "BrowserControl.h"
#include "BrowserTask.h"
#include "LeechPanel.h"
#include "MainForm.h"
#include "NavigationPanel.h"
#include "SearchProviders.h"
#include "SonviaApp.h"

#include "TestMedia.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"
#include "services/TaskManager.h"
#include "support/BlockedLookups.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/menu.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::PressWatch;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::UI::Panels::NavigationPanel;

namespace {

const char* const HomeHost = "home.blocked.test";
const char* const MediaHost = "media.blocked.test";
const char* const SearchHost = "search.blocked.test";
const char* const ListHost = "lists.blocked.test";

// The home task's navigation view; null before it exists.
NavigationPanel* HomeView()
{
    Sonvia::Services::TaskManager* tasks = Sonvia::CoreImp::Get().GetTaskManager();
    auto* task = dynamic_cast<Sonvia::UI::Panels::BrowserTask*>(tasks != nullptr ? tasks->FindTask(0) : nullptr);
    return task != nullptr ? dynamic_cast<NavigationPanel*>(task->GetBrowserView()) : nullptr;
}

// The locations the web playlist holds, in order.
std::vector<std::wstring> FoundLocations()
{
    std::vector<std::wstring> locations;
    auto* playlists = Sonvia::CoreImp::Get().GetPlaylistManager();
    Sonvia::Services::Playlist* web = playlists != nullptr ? playlists->GetPlaylist(-3) : nullptr;
    if (web == nullptr)
        return locations;
    for (Sonvia::Services::PlaylistItem& entry : web->GetEntries())
        locations.push_back(entry.GetMeta(Sonvia::Services::PlaylistViewColumn::SONG_LOCATION));
    return locations;
}

// A home with every address of the service on this machine or on a host
// whose lookups never end; no transfer has a time limit. Returns the folder
// where each held lookup leaves a note.
fs::path Prepare(ProgramHome& home, const sonvia::test::LocalHttpServer& server)
{
    const fs::path notes = home.Root() / "lookups";
    fs::create_directories(notes);
    home.WriteNullOutputOptions();
    home.SetEnvironment("SONVIA_TEST_BLOCKED_LOOKUPS",
                        std::string(HomeHost) + "," + MediaHost + "," + SearchHost + "," + ListHost);
    home.SetEnvironment("SONVIA_TEST_BLOCKED_LOOKUPS_NOTES", notes.string());
    home.SetAppSetting("MediaXmlUrl", std::string("http://") + MediaHost + "/media.xml");
    home.SetAppSetting("SearchXmlUrl", std::string("http://") + SearchHost + "/search.xml");
    for (const char* key : {"AdvertUrl", "OnlineFoldersUrl", "OnlineMediaUrl"})
        home.SetAppSetting(key, server.url(std::string("/none/") + key));
    home.SetAppSetting("EventInterval", "0");
    home.SetAppSetting("TotalTimeout", "0");
    home.SetAppSetting("ConnectionTimeout", "600");
    return notes;
}

// A home page on this machine that links nothing.
void ServeHome(sonvia::test::LocalHttpServer& server)
{
    server.route("/sonvia/home", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, "<html><body>home</body></html>", "text/html");
    });
}

bool Held(const fs::path& notes, const char* host)
{
    return fs::exists(notes / host);
}

// Quit (Ctrl+Q) from the File menu.
void Quit(SonviaApp& app)
{
    wxMenuBar* bar = app.GetMainForm()->GetMenuBar();
    wxMenu* file = bar->GetMenu(static_cast<size_t>(bar->FindMenu("File")));
    wxQueueEvent(file, new wxCommandEvent(wxEVT_MENU, wxID_EXIT));
}

// What the media list's and the providers' list's fetches made in the
// temporary folder (their copies and the copies' ".part" files).
std::vector<std::string> FetchCopies(const ProgramHome& home)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(home.UserData() / "temp")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("media-", 0) == 0 || name.rfind("search-", 0) == 0)
            found.push_back(name);
    }
    return found;
}

enum class Home {
    Answers,  // the service is there: the media list and the providers' list sit in their own lookups
    Blocked,  // its home host is looked up too: every check of the service sits in that lookup
};

struct CloseCase {
    const char* name;
    Home home;
    void (*close)(SonviaApp& app);
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClosingWhileLookupsHang : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingWhileLookupsHang, TheProgramEndsWithZeroWithoutWaitingForTheLookups)
{
    const CloseCase& c = GetParam();
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    sonvia::test::LocalHttpServer server;
    ServeHome(server);
    const fs::path notes = Prepare(home, server);
    home.SetAppSetting("HomeUrl", c.home == Home::Answers ? server.url("/sonvia/home")
                                                          : std::string("http://") + HomeHost + "/sonvia/home");

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000);
    if (c.home == Home::Answers)
        script.WaitFor(
            "the media list and the providers' list sit in their lookups",
            [notes](SonviaApp&) {
                return Held(notes, MediaHost) && Held(notes, SearchHost) && sonvia_test_blocked_lookups_held() >= 2;
            },
            60000);
    else
        script.WaitFor(
            "the service's checks sit in their lookups",
            [notes](SonviaApp&) {
                NavigationPanel* view = HomeView();
                return Held(notes, HomeHost) && sonvia_test_blocked_lookups_held() >= 1 && view != nullptr &&
                       view->IsMediaListComing() && Sonvia::UI::Panels::SearchProviders::IsFetching();
            },
            60000);
    script.Then("close", c.close);
    // The lookups never end: a close that waited for them would hang until
    // the run's deadline.
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    EXPECT_TRUE(outcome.HasNote("ok window")) << outcome.Describe();
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("exit 0")) << outcome.Describe();
    // The fetches sitting in their lookups had made their copies: none stays after the close.
    EXPECT_EQ(std::vector<std::string>{}, FetchCopies(home)) << outcome.log;
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ClosingWhileLookupsHang,
    ::testing::Values(CloseCase{"Sigterm", Home::Answers, [](SonviaApp&) { ::raise(SIGTERM); }},
                      CloseCase{"Quit", Home::Answers, &Quit},
                      CloseCase{"TheCloseBox", Home::Answers, [](SonviaApp& app) { app.GetMainForm()->Close(); }},
                      CloseCase{"SigtermWithTheHomeHostBlockedToo", Home::Blocked,
                                [](SonviaApp&) { ::raise(SIGTERM); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The real program started from outside, the lookups held through the
// preloaded library: SIGTERM ends it with 0 all the same.
TEST(ClosingWhileLookupsHang, TheRealProgramEndsWithZeroOnSigterm)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    sonvia::test::LocalHttpServer server;
    ServeHome(server);
    const fs::path notes = Prepare(home, server);
    home.SetAppSetting("HomeUrl", server.url("/sonvia/home"));
    home.SetEnvironment("LD_PRELOAD", SONVIA_TEST_BLOCKED_LOOKUPS_LIBRARY);
    Sonvia::Testing::ProgramProcess program(SONVIA_PROGRAM, {}, home);
    ASSERT_TRUE(program.Start());
    Sonvia::Testing::ProgramProcess::Window window;
    ASSERT_TRUE(program.WaitForWindow("SONVIA", 300, 60000, window)) << program.StandardError();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(Held(notes, MediaHost) && Held(notes, SearchHost)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Held(notes, MediaHost) && Held(notes, SearchHost)) << "the lookups are held";
    program.Signal(SIGTERM);
    // The lookups never end: a close that waited for them would not end.
    ASSERT_TRUE(program.WaitForExit(120000)) << program.StandardError();
    EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
    EXPECT_EQ(0, program.ExitCode()) << program.StandardError();
    EXPECT_EQ(std::vector<std::string>{}, FetchCopies(home)) << home.ReadLog();
}

// A page lists its streams (the first page's stream is in the web playlist);
// the next page names a list whose lookup never ends, so its scan sits in
// it; a click on that page's media link empties the web playlist for it,
// which stops the scan: the click's stream is listed and the window answers
// a click within a second.
TEST(FoundMusicWhileALookupHangs, AClickOnAnotherPagesMediaLinkStopsTheScanWithoutWaitingForIt)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    sonvia::test::LocalHttpServer server;
    const fs::path notes = Prepare(home, server);
    const fs::path song = home.Root() / "song.wav";
    ASSERT_EQ("", sonvia::input::test::WriteWav(song.string(), sonvia::input::test::MakeSignal(5 * 44100, 2), 2, 44100));
    const std::string wav = Sonvia::Testing::ReadFileText(song);
    static std::wstring first;
    static std::wstring second;
    static std::wstring secondPage;
    first = Sonvia::Helpers::FromUtf8(server.url("/songs/first.wav"));
    second = Sonvia::Helpers::FromUtf8(server.url("/songs/second.wav"));
    secondPage = Sonvia::Helpers::FromUtf8(server.url("/sonvia/second.html"));
    const std::string firstLink = server.url("/songs/first.wav");
    const std::string secondLink = server.url("/songs/second.wav");
    server.route("/sonvia/home", [firstLink](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, "<html><body><a href=\"" + firstLink + "\">first</a></body></html>", "text/html");
    });
    server.route("/sonvia/second.html", [secondLink](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200,
                           std::string("<html><body><a href=\"http://") + ListHost +
                               "/list.m3u\">list</a> <a id=\"song\" href=\"" + secondLink + "\">second</a></body></html>",
                           "text/html");
    });
    for (const char* name : {"/songs/first.wav", "/songs/second.wav"}) {
        server.route(name, [wav](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
            reply.sendResponse(200, wav, "audio/x-wav");
        });
    }
    home.SetAppSetting("HomeUrl", server.url("/sonvia/home"));
    static PressWatch presses;

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("the first page's stream is listed",
                 [](SonviaApp&) { return FoundLocations() == std::vector<std::wstring>{first}; }, 60000)
        .Then("open the second page", [](SonviaApp&) { HomeView()->Navigate(secondPage, true); })
        .WaitFor(
            "its scan sits in the list's lookup",
            [notes](SonviaApp&) { return Held(notes, ListHost) && HomeView()->GetFoundMusicPane()->IsScanning(); },
            60000)
        .Then("click its media link",
              [](SonviaApp&) { HomeView()->GetBrowser()->RunScript(L"document.getElementById('song').click();"); })
        .WaitFor("the clicked stream is listed alone",
                 [](SonviaApp&) {
                     return FoundLocations() == std::vector<std::wstring>{second} &&
                            !HomeView()->GetFoundMusicPane()->IsScanning();
                 },
                 30000)
        .Then("watch the pointer", [](SonviaApp&) { wxEvtHandler::AddFilter(&presses); })
        .Click("mTaskPanel")
        .WaitFor("the click arrived within a second", [](SonviaApp&) { return presses.pressed; }, 1000)
        .Then("stop watching", [](SonviaApp&) { wxEvtHandler::RemoveFilter(&presses); })
        .Then("terminate", [](SonviaApp&) { ::raise(SIGTERM); });
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* step : {"ok window", "ok the first page's stream is listed", "ok its scan sits in the list's lookup",
                             "ok the clicked stream is listed alone", "ok the click arrived within a second"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

}  // namespace
