// The whole program under a private X server: the real Sonvia binary started,
// shown and stopped like a user's, and the program's own code in forked
// children driven by scripts (packing, failed start-ups, crashes, vetoes).
#include "FileSystemPath.h"
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "InstanceTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "X11Screen.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "Library.h"
#include "LibrarySession.h"
#include "PlayerInstance.h"
#include "ResourceList.h"
#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "events/ExitEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// The program's own check that its main window is up.
bool MainWindowShown(SonviaApp& app)
{
    // GetMainForm() gives null until the form exists, so the null test comes first and a script
    // can poll this from its first step.
    return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown();
}

// An application data folder holding the loose images the build drew.
// The built-in Echoverse packages, which a first start installs.
void CopyBuiltInPackages(const fs::path& folder)
{
    // Walks only the top level of the build's folder. copy_file throws when the target already
    // exists, so the folder passed in must not hold these packages yet.
    for (const auto& file : fs::directory_iterator(Sonvia::Testing::BuiltAppDataFolder())) {
        if (file.path().extension() == ".sns")
            fs::copy_file(file.path(), folder / file.path().filename());
    }
}

// Builds the folder from which a program can run without a packed file: the built-in packages plus
// one image for each row of the resource list. No sonvia.res is made here, so a test that finds
// one afterwards knows the program wrote it.
fs::path LooseImagesIn(const ProgramHome& home)
{
    const fs::path folder = home.Root() / "appdata";
    fs::create_directories(folder);
    CopyBuiltInPackages(folder);
    // A row whose image is missing from the build makes copy_file throw, which fails the calling
    // test here and not later inside the child.
    for (const auto& row : Sonvia::UI::ResourceList::Rows())
        fs::copy_file(fs::path(SONVIA_TEST_IMAGES) / sonvia::ToPath(row.name), folder / sonvia::ToPath(row.name));
    return folder;
}

// The processes the programs started that are still running, waited for
// up to the time given. The web engine's network process ends by itself
// once its connection to the program closes, which on a busy machine can be
// a while after the program has gone; those that end are reaped here.
std::vector<int> ProcessesLeftBehind(int timeoutMilliseconds)
{
    // The steady clock keeps the time limit right even if the system time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        // The list is read anew each round and not shortened after the reaping below. A process
        // reaped in this round therefore still counts as left, and the next round, 20 ms later, is
        // the earliest that can return an empty list.
        std::vector<int> left = Sonvia::Testing::ChildProcessesOf(::getpid());
        // The X server has to outlive the single tests, so it is no leftover.
        left.erase(std::remove(left.begin(), left.end(), Sonvia::Testing::ProgramXvfb().Pid()), left.end());
        // WNOHANG makes waitpid return at once for a process that still runs, so one that never
        // ends cannot hold the loop past its deadline.
        for (int pid : left)
            ::waitpid(pid, nullptr, WNOHANG);
        // The deadline is tested after the list is taken, so even a timeout of 0 looks once.
        if (left.empty() || std::chrono::steady_clock::now() >= deadline)
            return left;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs the real binary from start to SIGTERM. The waits go from the window to the main loop's log
// line and only then to the signal, so the close is that of a fully started program. What it
// leaves behind is judged from its exit code, the order of lines in its log, its error output and
// the processes still alive.
TEST(Program, StartsShowsItsWindowAndClosesCleanlyOnSigterm)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    Sonvia::Testing::ProgramProcess program(SONVIA_PROGRAM, {}, home);
    ASSERT_TRUE(program.Start());
    Sonvia::Testing::ProgramProcess::Window window;
    ASSERT_TRUE(program.WaitForWindow("SONVIA", 720, 60000, window)) << program.StandardError();
    ASSERT_TRUE(program.WaitForLogLine("Starting main loop", 60000)) << home.ReadLog();
    EXPECT_NE(std::string::npos, home.ReadLog().find("Splash screen close.")) << "no debugger: the splash shows";
    EXPECT_GE(window.height, 700);

    // The picture has to be taken before the signal, while the window is still on the screen.
    Sonvia::Testing::X11Screen screen(Sonvia::Testing::ProgramXvfb().Display());
    EXPECT_TRUE(screen.SaveCapture(Sonvia::Testing::ArtifactPath("sonvia-program.png").string(), window.x, window.y,
                                   window.width, window.height));

    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForExit(60000)) << "the program did not end after SIGTERM";
    EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
    EXPECT_EQ(0, program.ExitCode()) << program.StandardError();

    // Every service closed, in the core's order.
    const std::string log = home.ReadLog();
    // Holds the log offset of the last shutdown line found. Each service's line must lie further
    // on than the one before it.
    size_t previous = 0;
    for (const char* service : {"Plugin Manager", "Event Manager", "Import Manager", "Echoverse Manager",
                                "Sync Manager", "Task Manager", "Queue Manager", "Status Manager", "Search Manager",
                                "Library Manager", "Path Manager", "Action Manager", "Command Manager"}) {
        const size_t at = log.find(std::string(service) + ": shutdown successfully");
        // This has to stop the test, not merely record a failure: npos is the largest size_t, so
        // it would pass the order check below and, once stored in previous, make every later
        // service look out of order.
        ASSERT_NE(std::string::npos, at) << service << " has no shutdown line\n" << log;
        EXPECT_GT(at, previous) << service << " closed out of order";
        previous = at;
    }
    EXPECT_EQ(std::string::npos, program.StandardError().find("assertion failed")) << program.StandardError();

    // Nothing the program started stays on after it (this process adopts orphans).
    const std::vector<int> left = ProcessesLeftBehind(60000);
    std::string names;
    // A comm file ends with a line break, so the names come out one to a line.
    for (int pid : left)
        names += Sonvia::Testing::ReadFileText("/proc/" + std::to_string(pid) + "/comm");
    EXPECT_TRUE(left.empty()) << left.size() << " process(es) left behind: " << names;
}

// The switch is given in mixed case and must still be recognised. The script is empty because
// packing has to end by itself: exit code 0, sonvia.res written, the loose images gone, and
// neither a main loop nor a dialog on the way.
TEST(Program, PackageSwitchFirstPacksTheImagesWithoutAWindow)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path appData = LooseImagesIn(home);
    home.SetEnvironment("SONVIA_APP_DATA", appData.string());
    const ProgramOutcome outcome = ChildProgram(home, ProgramScript(), {"-PaCkAgE"}).Run();
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(fs::exists(appData / "sonvia.res"));
    EXPECT_FALSE(fs::exists(appData / "play.png")) << "packed loose files go";
    EXPECT_EQ(std::string::npos, outcome.log.find("Starting main loop"));
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog"));
}

// The same switch behind another argument must not pack. The proof is on the disk as well as in
// the log: no sonvia.res appears, the loose image stays, and the main loop is reached.
TEST(Program, PackageSwitchSecondIsAnOrdinaryStart)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path appData = LooseImagesIn(home);
    home.SetEnvironment("SONVIA_APP_DATA", appData.string());
    ProgramScript script;
    script.WaitFor("window", &MainWindowShown).Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {"/nowhere/song.mp3", "-package"}).Run();
    EXPECT_TRUE(outcome.HasNote("ok window")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(fs::exists(appData / "sonvia.res"));
    EXPECT_TRUE(fs::exists(appData / "play.png"));
    EXPECT_NE(std::string::npos, outcome.log.find("Starting main loop")) << "the loose images serve as well";
}

// With one listed image gone, packing must fail as a whole: exit code 1, the missing name on the
// error output, no sonvia.res, and play.png, which was there to be packed, still in place.
TEST(Program, PackingRefusesAMissingImageAndKeepsTheLooseFiles)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path appData = LooseImagesIn(home);
    fs::remove(appData / "grab.png");
    home.SetEnvironment("SONVIA_APP_DATA", appData.string());
    const ProgramOutcome outcome = ChildProgram(home, ProgramScript(), {"/package"}).Run();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(1, outcome.exitCode) << outcome.Describe();
    EXPECT_NE(std::string::npos, outcome.standardError.find("grab.png")) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog")) << "packing has no user to answer a box";
    EXPECT_FALSE(fs::exists(appData / "sonvia.res"));
    EXPECT_TRUE(fs::exists(appData / "play.png"));
}

TEST(Program, AResourceFileTheContainerRefusesIsAFatalStartUpError)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path appData = home.Root() / "appdata";
    fs::create_directories(appData);
    // The braces make a string of four characters with the values 0, 0, 0 and 7, not text digits.
    // With the 48 letters added the file is 52 bytes long, so it is refused for its first bytes
    // and not for being empty.
    std::string bytes = {0, 0, 0, 7};
    bytes.append(48, 'x');
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the child starts reading it.
    std::ofstream(appData / "sonvia.res", std::ios::binary) << bytes;
    home.SetEnvironment("SONVIA_APP_DATA", appData.string());
    const ProgramOutcome outcome = ChildProgram(home, ProgramScript()).Run();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(1, outcome.exitCode) << outcome.Describe();
    // The whole text is compared, with the full path of the file, so a change to the wording of
    // either the outer message or the container's reason has to be made here too.
    EXPECT_TRUE(outcome.HasNote("dialog Fatal Error: A fatal error occurred while trying to start the application: "
                                "The interface images " +
                                (appData / "sonvia.res").string() +
                                " cannot be read: its first bytes are not those of a package."))
        << outcome.Describe();
}

TEST(Program, WithoutAnyInterfaceImagesTheProgramStillStartsAndCloses)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path appData = home.Root() / "appdata";
    fs::create_directories(appData);
    // Only the images are left out. The packages are still there, so the start differs from an
    // ordinary one in that single respect.
    CopyBuiltInPackages(appData);
    home.SetEnvironment("SONVIA_APP_DATA", appData.string());
    ProgramScript script;
    script.WaitFor("window", &MainWindowShown).Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run();
    EXPECT_TRUE(outcome.HasNote("ok window")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_EQ(std::string::npos, outcome.log.find("Splash screen close.")) << "no picture, no splash";
    EXPECT_EQ(std::string::npos, outcome.standardError.find("assertion failed")) << outcome.standardError;
}

// Being volatile, it has to be read again on each call, so the compiler cannot conclude that the
// recursion never ends.
volatile bool gEndless = true;

// Endless recursion that no optimiser turns into a loop.
int Overflow(int depth)
{
    // The volatile array has to exist in each call, and adding frame[0] after the inner call
    // returns keeps that call from being a tail call. At 512 bytes or more a call, a stack of 8
    // MiB is used up after at most 16384 calls.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!gEndless)
        return frame[0];
    return Overflow(depth + 1) + frame[0];
}

// Both ways of crashing must look the same from outside: one line on the error output and in the
// log, then death by SIGSEGV itself. A handler that ended the process with an exit code would fail
// the check on exited.
TEST(Program, ACrashWritesOneLineAndEndsWithTheSignal)
{
    // A stack overflow leaves no stack for a handler: it is told all the same
    // (the web engine's own handler, in front of the program's, included).
    const std::vector<std::pair<std::string, ProgramScript::Action>> crashes = {
        {"raised", [](SonviaApp&) { ::raise(SIGSEGV); }},
        {"stack overflow", [](SonviaApp&) { Overflow(0); }},
    };
    for (const auto& [name, crash] : crashes) {
        SCOPED_TRACE(name);
        // A new home for each round gives each crash its own log, so the line left by the first
        // cannot satisfy the check for the second.
        ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
        ProgramScript script;
        // Once the window's idle time runs (the web engine is loaded by then).
        script.WaitFor("window", &Sonvia::Testing::MainWindowUp).Then("crash", crash);
        const ProgramOutcome outcome = ChildProgram(home, script).Run();
        EXPECT_FALSE(outcome.exited) << outcome.Describe();
        EXPECT_EQ(SIGSEGV, outcome.signal) << outcome.Describe();
        // The number comes from the platform's own constant. On Linux SIGSEGV is 11, so the line
        // ends in "(signal 11)".
        const std::string line =
            "Sonvia has encountered an error and will quit. (signal " + std::to_string(SIGSEGV) + ")";
        EXPECT_NE(std::string::npos, outcome.standardError.find(line)) << outcome.Describe();
        EXPECT_NE(std::string::npos, outcome.log.find(line)) << "the line also goes to the open log";
    }
}

// Keeps the program open whenever it may.
class Veto : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        // Arguments of another kind, or null, give a null cast and are passed over without being
        // counted.
        if (auto* exit = dynamic_cast<Sonvia::ExitEventArgs*>(args)) {
            exit->Cancel = 1;
            ++asked;
        }
        return 0;
    }
    // Lets the script tell that the handler was really asked, and how often. It changes in the
    // child's memory only, so it has to be read in a script step, not in the test after Run().
    int asked = 0;
    SONVIA_RESERVED_SLOTS
};

// A player-exit handler keeps the window open against the user's close (the
// close box), not against a close from outside (what SIGTERM does).
TEST(Program, APlayerExitVetoKeepsTheWindowOpenOnlyAgainstTheUsersClose)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // The event is given the address of this object, so it must last as long as the program in the
    // child. Being static, it can also be used in the steps without a capture.
    static Veto veto;
    ProgramScript script;
    script.WaitFor("window", &MainWindowShown)
        .Then("veto", [](SonviaApp&) { Sonvia::CoreImp::Get().PlayerExit.Subscribe(&veto); })
        .Then("the close box", [](SonviaApp& app) { app.GetMainForm()->Close(false); })
        .WaitFor("still open", [](SonviaApp& app) {
            // Exactly one question was asked for the one Close(false). The core and the form's
            // marshaller are checked too, because a window that is still visible could belong to a
            // program already on its way out.
            return veto.asked == 1 && MainWindowShown(app) && !Sonvia::CoreImp::Get().IsExiting() &&
                   !app.GetMainForm()->GetMarshaller().IsShutDown();
        })
        .Close()
        .WaitFor("the program ends", [](SonviaApp&) { return false; }, 30000);
    const ProgramOutcome outcome = ChildProgram(home, script).Run();
    EXPECT_TRUE(outcome.HasNote("ok still open")) << outcome.Describe();
    // The last step's condition is always false, so it can end in two ways only: the program goes
    // away, or 30 seconds pass and a timeout is noted. The absence of that note shows that the
    // close from outside was not vetoed.
    EXPECT_FALSE(outcome.HasNote("timeout the program ends")) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// SIGINT is raised inside the child once the window has been idle, clicked and captured. It must
// lead to an ordinary end with exit code 0, not to death by the signal, which would leave exited
// false.
TEST(Program, SigintClosesTheWindowTheNormalWayAfterClicksAndAScreenshot)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // The script is given the bare file name, while its note carries the full path, so the path is
    // worked out here for the comparison.
    const std::string shot = Sonvia::Testing::ArtifactPath("shell-child-main-window.png").string();
    ProgramScript script;
    script.WaitFor("window", &MainWindowShown)
        .WaitFor("idle", [](SonviaApp& app) { return app.GetMainForm()->IsIdleStarted(); })
        .Click("mTaskPanel")
        .Screenshot("shell-child-main-window.png")
        .Then("interrupt", [](SonviaApp&) { ::raise(SIGINT); });
    const ProgramOutcome outcome = ChildProgram(home, script).Run();
    EXPECT_TRUE(outcome.HasNote("screenshot " + shot)) << outcome.Describe();
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(outcome.HasNote("dialog Import Music: Your music library is empty!  Do you want to import music now?"))
        << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("exit 0"));
}

// The song plays and the library holds it under this location.
bool PlayingFromTheLibrary(const std::string& song)
{
    Sonvia::CoreImp& core = Sonvia::CoreImp::Get();
    Sonvia::Services::Engine* engine = core.GetEngine();
    Sonvia::Services::PlaylistManager* playlists = core.GetPlaylistManager();
    Sonvia::Services::Library* library = core.GetLibrary();
    std::wstring location;
    bool isProtected = false;
    // The step is polled while things are still coming up, so a service not yet there means "not
    // yet" and not an error. The null tests stand before the calls that need them, and
    // GetCurrentEntry fills in the location compared below.
    if (engine == nullptr || playlists == nullptr || library == nullptr || !engine->IsPlaying() ||
        !playlists->GetCurrentEntry(location, isProtected))
        return false;
    // The session is a local object so that it stays open over the lookup and ends on return.
    Sonvia::Services::LibrarySession session(*library);
    // The location is compared first, so the library is searched only when the right song is
    // current. An id above 0 means that it was found.
    return location == Sonvia::Helpers::FromUtf8(song) && library->FindSongId(location, false) > 0;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    // Counts matches that do not overlap, since each search goes on behind the last match: "aa" is
    // found twice in "aaaa", at 0 and 2. The part must not be empty, or the search would never
    // move on.
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The script in the child plays the first player and itself launches the real binary as the second
// start, in the same home. Results that the test needs afterwards go through small files, because
// variables set in the forked child do not reach the parent.
TEST(Program, ASecondStartHandsItsSongToTheRunningPlayerWhichPlaysItAndEndsWithZero)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path music = home.Root() / "home" / "Music";
    fs::create_directories(music);
    const std::string song = (music / "handed.wav").string();
    // 30 * 44100 is 1,323,000 samples for each of two channels, or 30 seconds at 44100 a second,
    // so the song does not run out soon after it starts and the polling can catch it playing.
    // WriteWav returns an empty string on success.
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(30 * 44100, 2), 2, 44100));
    const fs::path secondExit = home.Root() / "second-exit.txt";
    // The second start: the real program, from the song's folder, with a relative path.
    static std::unique_ptr<Sonvia::Testing::ProgramProcess> second;
    // Static, like the process and the clients, so that separate steps can share it without
    // captures. It starts at -1, which no count can give.
    static int largeWindows = -1;
    // Clients that connect to the player and say nothing keep nobody waiting.
    static std::vector<Sonvia::Testing::RawClient> idle(2);
    const std::string socket = (home.Root() / "runtime" / "SONVIA" / Sonvia::UI::PlayerInstance::SocketName).string();

    ProgramScript script;
    // The library of a new home is empty and the program asks whether to import music. The answer
    // is set before the first wait, so that the box does not hold up the steps.
    script.Answer(wxID_NO)  // the empty library
        .WaitFor("window", [](SonviaApp& app) { return MainWindowShown(app) && app.GetMainForm()->IsIdleStarted(); },
                 60000)
        .Then("start again with a song",
              [&home, music, socket](SonviaApp&) {
                  // The silent clients connect before the second start does, so its request has to
                  // get through while they are already there.
                  for (Sonvia::Testing::RawClient& client : idle)
                      client.Connect(socket);
                  second = std::make_unique<Sonvia::Testing::ProgramProcess>(
                      SONVIA_PROGRAM, std::vector<std::string>{"handed.wav"}, home);
                  // The argument is only "handed.wav", so it can be found just from this folder.
                  // The later check for the full path shows that the hand-over took the second
                  // start's folder into account.
                  second->SetWorkingFolder(music.string());
                  second->SetOutputPrefix("second-");
                  second->Start();
              })
        .WaitFor("second start ended",
                 [secondExit](SonviaApp&) {
                     // A timeout of 0 only asks. This step runs inside the player that the second
                     // start is talking to, so waiting here could hold up the very answer it
                     // needs. Returning false has the script ask again.
                     if (!second->WaitForExit(0))
                         return false;
                     // A death by signal is written as a number below -100, for example -111 for
                     // signal 11, so it cannot be mistaken for an exit code, which lies between 0
                     // and 255.
                     std::ofstream(secondExit) << (second->ExitedNormally() ? second->ExitCode() : -100 - second->TermSignal());
                     for (Sonvia::Testing::RawClient& client : idle)
                         client.Close();
                     return true;
                 },
                 60000)
        .WaitFor("the song plays from the library", [song](SonviaApp&) { return PlayingFromTheLibrary(song); }, 30000)
        .Then("count the windows",
              [&home](SonviaApp&) {
                  Sonvia::Testing::X11Screen screen(home.Display());
                  largeWindows = 0;
                  // Title and width are both required, so smaller windows with the same title are
                  // not counted as a second main window.
                  for (const auto& window : screen.TopLevelWindows())
                      largeWindows += window.title == "SONVIA" && window.width >= 720 ? 1 : 0;
                  std::ofstream(home.Root() / "windows.txt") << largeWindows;
              })
        .Close();
    // The three long waits in the script may take 60, 60 and 30 seconds, 150 in all. The limit of
    // 180 seconds lies above that, so a slow step shows up as its own timeout note.
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* step : {"ok window", "ok second start ended", "ok the song plays from the library"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(secondExit))
        << Sonvia::Testing::ReadFileText(home.Root() / "second-stderr.txt");
    EXPECT_EQ("1", Sonvia::Testing::ReadFileText(home.Root() / "windows.txt")) << "one main window on the screen";
    // Both starts use the same home, so a second start that became a player would leave its own
    // line here. One occurrence belongs to the first player.
    EXPECT_EQ(1u, Occurrences(outcome.log, "Starting main loop")) << outcome.log;
    EXPECT_NE(std::string::npos, outcome.log.find("Another start handed over 1 argument(s)")) << outcome.log;
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    // A start after the player has gone is the player again, not a hand-over.
    const fs::path folder = home.Root() / "runtime" / "SONVIA";
    // Lock and socket must both be gone after an ordinary close.
    EXPECT_FALSE(fs::exists(folder / Sonvia::UI::PlayerInstance::LockName));
    EXPECT_FALSE(fs::exists(folder / Sonvia::UI::PlayerInstance::SocketName));
}

// SIGKILL cannot be caught, so the first run gets no chance to remove its lock. The second run
// uses the same home, meets that leftover lock and must still become the player, with a window of
// its own.
TEST(Program, AfterAKilledRunTheNextStartIsThePlayer)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    ProgramScript killed;
    killed.WaitFor("window", &MainWindowShown).Then("kill", [](SonviaApp&) { ::raise(SIGKILL); });
    const ProgramOutcome first = ChildProgram(home, killed).Run();
    ASSERT_EQ(SIGKILL, first.signal) << first.Describe();
    const fs::path folder = home.Root() / "runtime" / "SONVIA";
    // Without a lock left behind the second run would prove nothing, so the test stops here if it
    // is missing.
    ASSERT_TRUE(fs::exists(folder / Sonvia::UI::PlayerInstance::LockName)) << "the killed run left its lock";

    ProgramScript script;
    script.WaitFor("window", &MainWindowShown).Close();
    const ProgramOutcome next = ChildProgram(home, script).Run();
    EXPECT_TRUE(next.HasNote("ok window")) << next.Describe();
    EXPECT_EQ(0, next.exitCode) << next.Describe();
    EXPECT_EQ(std::string::npos, next.log.find("One running player")) << next.log;
}

}  // namespace
