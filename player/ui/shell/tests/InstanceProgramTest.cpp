// Second starts of the real program while the player cannot take their
// request: its start failed and shows its error box, it does not run
// (stopped), or it serves as many connections as it does at once. A second
// start then becomes the player, tells the truth and its request is never
// carried out, or asks again until there is room; a signal ends one that waits.
// And after a start killed while it made its lock: one player all the same.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "InstanceTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestData.h"
#include "ProgramTestMain.h"
#include "X11Screen.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "PlayerInstance.h"
#include "SonviaApp.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::EventuallyTrue;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramProcess;
using Sonvia::Testing::ProgramScript;
using Sonvia::Testing::RawClient;
using Sonvia::Testing::WriteSong;

namespace {

// A bound against a hang: two or three programs start at once here, and on a
// busy machine one start takes over a minute.
constexpr int kStartMilliseconds = 180000;

bool ShowsOnStandardError(const ProgramProcess& program, const std::string& text)
{
    return EventuallyTrue([&] { return program.StandardError().find(text) != std::string::npos; },
                          std::chrono::milliseconds(kStartMilliseconds));
}

// A player whose window is up.
void StartPlayer(ProgramProcess& player)
{
    ASSERT_TRUE(player.Start());
    ProgramProcess::Window window;
    ASSERT_TRUE(player.WaitForWindow("SONVIA", 720, kStartMilliseconds, window)) << player.StandardError();
    ASSERT_TRUE(player.WaitForLogLine("Starting main loop", kStartMilliseconds)) << player.StandardError();
}

void ExpectEndsWith(ProgramProcess& program, int code)
{
    ASSERT_TRUE(program.WaitForExit(kStartMilliseconds)) << program.StandardError();
    EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
    EXPECT_EQ(code, program.ExitCode()) << program.StandardError();
}

TEST(SecondStart, WhileAFailedStartShowsItsErrorBoxBecomesThePlayerAndOpensItsSong)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // Interface images the container refuses: a fatal start-up error.
    const fs::path damaged = home.Root() / "damaged";
    fs::create_directories(damaged);
    std::string bytes = {0, 0, 0, 7};
    bytes.append(48, 'x');
    std::ofstream(damaged / "sonvia.res", std::ios::binary) << bytes;
    home.SetEnvironment("SONVIA_APP_DATA", damaged.string());
    ProgramProcess failed(SONVIA_PROGRAM, {}, home);
    failed.SetOutputPrefix("failed-");
    ASSERT_TRUE(failed.Start());
    ProgramProcess::Window box;
    ASSERT_TRUE(failed.WaitForWindow("Fatal Error", 1, kStartMilliseconds, box)) << failed.StandardError();

    home.SetEnvironment("SONVIA_APP_DATA", Sonvia::Testing::BuiltAppDataFolder().string());
    static std::string song;
    song = WriteSong(home.Root() / "home" / "Music" / "after-failure.wav", 30);
    ProgramScript script;
    script.Answer(wxID_NO)  // the empty library
        .WaitFor("window", [](SonviaApp& app) { return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown(); },
                 kStartMilliseconds)
        .WaitFor("its song is the current entry",
                 [](SonviaApp&) {
                     Sonvia::Services::PlaylistManager* playlists = Sonvia::CoreImp::Get().GetPlaylistManager();
                     std::wstring location;
                     bool isProtected = false;
                     return playlists != nullptr && playlists->GetCurrentEntry(location, isProtected) &&
                            location == Sonvia::Helpers::FromUtf8(song);
                 },
                 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {song}).Run(180000);
    for (const char* step : {"ok window", "ok its song is the current entry"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();

    failed.Signal(SIGTERM);
    ExpectEndsWith(failed, 1);
}

TEST(SecondStart, ARequestAStoppedPlayerDidNotTakeIsNeverCarriedOutAndASignalEndsAStartThatWaits)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const std::string song = WriteSong(home.Root() / "home" / "Music" / "not-taken.wav", 30);
    ProgramProcess player(SONVIA_PROGRAM, {}, home);
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player));
    ASSERT_TRUE(player.Stop(kStartMilliseconds));

    // Its request waits in the stopped player's queue; the start gives up in time.
    ProgramProcess refused(SONVIA_PROGRAM, {song}, home);
    refused.SetOutputPrefix("refused-");
    ASSERT_TRUE(refused.Start());
    // Told with the time it was given, as the README tells it.
    ASSERT_TRUE(ShowsOnStandardError(refused, "did not take the request within 10 seconds")) << refused.StandardError();

    // With the queue full a start cannot even connect: SIGTERM ends its wait.
    const std::string socket =
        (home.Root() / "runtime" / "SONVIA" / Sonvia::UI::PlayerInstance::SocketName).string();
    std::vector<RawClient> queue;
    do
        queue.emplace_back();
    while (queue.back().Connect(socket, false));
    ProgramProcess ended(SONVIA_PROGRAM, {song}, home);
    ended.SetOutputPrefix("ended-");
    ASSERT_TRUE(ended.Start());
    ASSERT_TRUE(ShowsOnStandardError(ended, "Waiting for the running player")) << ended.StandardError();
    ended.Signal(SIGTERM);
    ExpectEndsWith(ended, 1);
    EXPECT_NE(std::string::npos, ended.StandardError().find("nothing was opened")) << ended.StandardError();
    queue.clear();

    player.Signal(SIGCONT);
    ASSERT_TRUE(player.WaitForLogLine("A later start gave up its request", kStartMilliseconds)) << home.ReadLog();
    EXPECT_EQ(std::string::npos, home.ReadLog().find("Another start handed over")) << home.ReadLog();
    refused.Signal(SIGTERM);
    ExpectEndsWith(refused, 1);
    player.Signal(SIGTERM);
    ExpectEndsWith(player, 0);
}

// Silent clients fill what the player serves at once: a start meanwhile is
// asked to try again, and hands its song over once one of them leaves. The
// player drops a silent client once its exchange time is over, so the crowd
// comes only when the later start is about to connect: until then the
// player is stopped with its queue of connections full (the queued ones are
// the crowd's first), and the later start is stopped while the rest come.
TEST(SecondStart, InACrowdIsAskedAgainAndHandsItsSongOverOnceThereIsRoom)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const std::string song = WriteSong(home.Root() / "home" / "Music" / "crowd.wav", 30);
    ProgramProcess player(SONVIA_PROGRAM, {}, home);
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player));
    const std::string socket =
        (home.Root() / "runtime" / "SONVIA" / Sonvia::UI::PlayerInstance::SocketName).string();
    const std::string turnedAway = "Too many later starts at once";
    const auto timesTurnedAway = [&] {
        const std::string log = home.ReadLog();
        size_t count = 0;
        for (size_t at = log.find(turnedAway); at != std::string::npos; at = log.find(turnedAway, at + 1))
            ++count;
        return count;
    };

    ASSERT_TRUE(player.Stop(kStartMilliseconds));
    std::vector<RawClient> crowd;
    for (;;) {
        RawClient queued;
        if (!queued.Connect(socket, false))
            break;
        crowd.push_back(std::move(queued));
    }
    ASSERT_LT(crowd.size(), Sonvia::UI::InstanceChannel::MostConnections);
    ProgramProcess later(SONVIA_PROGRAM, {song}, home);
    later.SetOutputPrefix("later-");
    ASSERT_TRUE(later.Start());
    ASSERT_TRUE(ShowsOnStandardError(later, "Waiting for the running player")) << later.StandardError();
    ASSERT_TRUE(later.Stop(kStartMilliseconds));

    player.Signal(SIGCONT);
    while (crowd.size() < Sonvia::UI::InstanceChannel::MostConnections) {
        crowd.emplace_back();
        ASSERT_TRUE(crowd.back().Connect(socket));
    }
    // Accepted after all of them, and closed at once: the crowd is full.
    RawClient beyond;
    ASSERT_TRUE(beyond.Connect(socket));
    ASSERT_TRUE(beyond.WaitForEnd());
    ASSERT_TRUE(EventuallyTrue([&] { return timesTurnedAway() >= 1; }, std::chrono::milliseconds(kStartMilliseconds)))
        << home.ReadLog();

    later.Signal(SIGCONT);
    ASSERT_TRUE(EventuallyTrue([&] { return timesTurnedAway() >= 2; }, std::chrono::milliseconds(kStartMilliseconds)))
        << home.ReadLog() << later.StandardError();
    crowd.front().Close();
    ExpectEndsWith(later, 0);
    EXPECT_TRUE(player.WaitForLogLine("Another start handed over 1 argument(s)", kStartMilliseconds)) << home.ReadLog();

    crowd.clear();
    player.Signal(SIGTERM);
    ExpectEndsWith(player, 0);
}

// A start killed between making the lock file and writing its number leaves
// it empty: the next start is the player all the same (no "Invalid lock
// file" box of the toolkit's, no start without the lock), a start after it
// hands its song over rather than become a second player, and SIGTERM ends
// the player while its first start's box is up.
TEST(SecondStart, AfterAnEmptyLockFileAKilledStartLeftHandsOverToTheOnePlayer)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path folder = home.Root() / "runtime" / "SONVIA";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(folder / Sonvia::UI::PlayerInstance::LockName);
    fs::permissions(folder / Sonvia::UI::PlayerInstance::LockName, fs::perms::owner_read | fs::perms::owner_write);
    const std::string song = WriteSong(home.Root() / "home" / "Music" / "after-empty-lock.wav", 30);

    ProgramProcess player(SONVIA_PROGRAM, {}, home);
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player));
    ProgramProcess second(SONVIA_PROGRAM, {song}, home);
    second.SetOutputPrefix("second-");
    ASSERT_TRUE(second.Start());
    ExpectEndsWith(second, 0);
    EXPECT_TRUE(player.WaitForLogLine("Another start handed over 1 argument(s)", kStartMilliseconds)) << home.ReadLog();

    const std::string log = home.ReadLog();
    EXPECT_EQ(std::string::npos, log.find("One running player")) << log;
    EXPECT_EQ(std::string::npos, log.find("Invalid lock file")) << log;
    Sonvia::Testing::X11Screen screen(home.Display());
    for (const auto& window : screen.TopLevelWindows())
        EXPECT_NE("SONVIA Warning", window.title);
    player.Signal(SIGTERM);
    ExpectEndsWith(player, 0);
}

}  // namespace
