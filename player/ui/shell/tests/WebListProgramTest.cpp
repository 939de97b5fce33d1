// The whole program given a playlist on a server that accepts and never
// answers: the window works meanwhile, a song a second start hands over
// plays, and SIGTERM ends the program at once with 0.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"
#include "WebProgramTesting.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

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

// The list is the program's own argument, so its fetch starts with the program. The script then
// checks in order: fetch under way, a click taken, a song taken from a second start, fetch still
// under way, SIGTERM. The order matters, as a click or song after the fetch had ended would prove
// nothing.
TEST(WebListProgram, AListOnASilentServerLeavesTheWindowWorkingAHandedSongPlaysAndSigtermEndsIt)
{
    sonvia::test::LocalHttpServer server;
    // Ten minutes is longer than the 180 seconds the run is given, so the server does not end the
    // wait first.
    server.route("/silent.m3u", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.waitForClose(std::chrono::minutes(10));
    });
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    // No time limit on transfers: only the close can end the fetch.
    home.SetAppSetting("TotalTimeout", "0");
    const fs::path music = home.Root() / "home" / "Music";
    fs::create_directories(music);
    // Static, so that the script's lambdas can use it without a capture; assigned apart from its
    // declaration, so a repeated test takes the path under its new home.
    static std::string song;
    song = (music / "handed.wav").string();
    // 30 * 44100 = 1,323,000 frames are 30 seconds of sound, long enough for a polling step to
    // find it playing.
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(30 * 44100, 2), 2, 44100));
    const fs::path secondExit = home.Root() / "second-exit.txt";
    static std::unique_ptr<Sonvia::Testing::ProgramProcess> second;
    static PressWatch presses;

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("the list is on its way",
                 [](SonviaApp&) {
                     // No manager yet counts as not importing, and the step keeps waiting.
                     Sonvia::Services::PlaylistManager* playlists = Sonvia::CoreImp::Get().GetPlaylistManager();
                     return playlists != nullptr && playlists->IsImportingPlaylistFiles();
                 })
        .Then("watch the pointer", [](SonviaApp&) { wxEvtHandler::AddFilter(&presses); })
        .Click("mTaskPanel")
        .WaitFor("the click arrived", [](SonviaApp&) { return presses.pressed; })
        .Then("start again with a song",
              [&home](SonviaApp&) {
                  wxEvtHandler::RemoveFilter(&presses);
                  // The same home is passed on, and the song is the only argument.
                  second = std::make_unique<Sonvia::Testing::ProgramProcess>(SONVIA_PROGRAM,
                                                                             std::vector<std::string>{song}, home);
                  second->SetOutputPrefix("second-");
                  second->Start();
              })
        .WaitFor("the handed song plays", [](SonviaApp&) { return Plays(song); }, 30000)
        .WaitFor("second start ended",
                 [secondExit](SonviaApp&) {
                     // A wait of 0 only asks and returns, so the program stays free to take the
                     // song the second start is handing it.
                     if (!second->WaitForExit(0))
                         return false;
                     // -1 stands for a start that did not exit normally, so the check for "0"
                     // below fails on it. The temporary stream closes at the end of the statement,
                     // before the step counts as done.
                     std::ofstream(secondExit) << (second->ExitedNormally() ? second->ExitCode() : -1);
                     return true;
                 },
                 60000)
        .WaitFor("the list is still on its way",
                 [](SonviaApp&) { return Sonvia::CoreImp::Get().GetPlaylistManager()->IsImportingPlaylistFiles(); })
        .Then("terminate", [](SonviaApp&) { ::raise(SIGTERM); });
    // The generous deadline only fails a run that hangs.
    const ProgramOutcome outcome = ChildProgram(home, script, {server.url("/silent.m3u")}).Run(180000);
    for (const char* step : {"ok window", "ok the list is on its way", "ok the click arrived",
                             "ok the handed song plays", "ok second start ended", "ok the list is still on its way"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    // The second start's status was known inside the program under test; the file carries it over
    // to here.
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(secondExit));
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << "a close ends the fetch untold";
    // With no time to wait, the request must have arrived already: the list was really asked of
    // this server.
    EXPECT_TRUE(server.waitForRequests(1, std::chrono::seconds(0)));
}

}  // namespace
