// Folders and files named in any characters: the real program starts in such
// a home, imports and plays such songs (also ones whose names are no UTF-8),
// and saves and loads such an Echoverse.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "SonviaApp.h"

#include "FileSystemPath.h"
#include "Library.h"
#include "LibrarySession.h"
#include "ManifestNames.h"
#include "SkinManager.h"
#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "import/ImportManager.h"
#include "manager/PlaylistManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// The path is handed on as its raw bytes, so a name that is no UTF-8 reaches the disk unchanged.
// The song has 20 * 44100 frames at 44100 a second, twenty seconds in which Playing can see it. A
// failed assertion here leaves only this function, not the test that called it.
void WriteSong(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    ASSERT_EQ("",
              sonvia::input::test::WriteWav(path.string(), sonvia::input::test::MakeSignal(20 * 44100, 2), 2, 44100));
}

// The engine plays the song from this location.
bool Playing(const std::wstring& location)
{
    // The scripts poll this from early on, so a missing engine counts as not playing yet instead
    // of being an error.
    Sonvia::Services::Engine* engine = Sonvia::CoreImp::Get().GetEngine();
    return engine != nullptr && engine->IsPlaying() && engine->GetSourceName(0) == location;
}

bool InTheLibrary(const std::wstring& location)
{
    // No library yet means no song yet; the script just asks again.
    Sonvia::Services::Library* library = Sonvia::CoreImp::Get().GetLibrary();
    if (library == nullptr)
        return false;
    // The session is open for the whole lookup and ends with the function. An id above 0 means
    // that the song has a row.
    Sonvia::Services::LibrarySession session(*library);
    return library->FindSongId(location, false) > 0;
}

}  // namespace

// The home, the XDG folders and the settings where a user has them, under
// names beyond ASCII or no UTF-8 at all, under either locale the program
// meets: it starts, shows its window, keeps its library there and ends with 0.
TEST(PathNamesProgram, StartsInAHomeOfAnyName)
{
    struct Case {
        const char* what;
        std::string home;       // below the test home's root
        std::string dataHome;   // XDG_DATA_HOME below the root, "" for none
        const char* language;
    };
    // "\xC3\xA9" is an e with acute accent in UTF-8. "\xE9" is the same letter in Latin-1, and
    // followed by a space it is no valid UTF-8; "\xFF" occurs in no UTF-8 text at all.
    const Case cases[] = {
        {"a home beyond ASCII, no XDG folders", "jos\xC3\xA9", "", "C.UTF-8"},
        {"the same under the C locale", "jos\xC3\xA9", "", "C"},
        {"only the data folder in a folder beyond ASCII", "home", "d\xC3\xA9/data", "C.UTF-8"},
        {"a home whose name is no UTF-8", "caf\xE9 \xFF", "", "C.UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so no library, log or setting of an earlier case can satisfy
        // the checks of a later one.
        ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
        const fs::path user = home.Root() / c.home;
        fs::create_directories(user);
        home.SetEnvironment("HOME", user.string());
        home.SetEnvironment("LANG", c.language);
        // Without the XDG variables the folders fall back to their places below HOME, which is
        // what the paths checked below count on. LC_ALL and LC_CTYPE would override LANG and with
        // it the locale of the case.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                     "SONVIA_MACHINE_DATA", "LC_ALL", "LC_CTYPE"})
            home.RemoveEnvironment(variable);
        // By the XDG rules, data belongs in .local/share below HOME unless XDG_DATA_HOME names
        // another folder. The variable is set only after the loop above, which would have removed
        // it again.
        const fs::path data = c.dataHome.empty() ? user / ".local" / "share" : home.Root() / c.dataHome;
        if (!c.dataHome.empty())
            home.SetEnvironment("XDG_DATA_HOME", data.string());
        // The settings that keep the run on this machine, where the program looks for them now.
        const fs::path settings = user / ".config" / "SONVIA";
        fs::create_directories(settings);
        fs::copy_file(home.Settings() / "Sonvia.exe.config", settings / "Sonvia.exe.config");

        Sonvia::Testing::ProgramProcess program(SONVIA_PROGRAM, {}, home);
        ASSERT_TRUE(program.Start());
        Sonvia::Testing::ProgramProcess::Window window;
        // Expected, not asserted: if the window doesn't come, the program is still told to end and
        // waited for.
        EXPECT_TRUE(program.WaitForWindow("SONVIA", 720, 60000, window)) << program.StandardError();
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.WaitForExit(60000)) << "the program did not end after SIGTERM";
        EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
        EXPECT_EQ(0, program.ExitCode()) << program.StandardError();
        // Regular files at these exact paths show that the folder's name came through byte for
        // byte; a name converted on the way would have put them elsewhere.
        EXPECT_TRUE(fs::is_regular_file(data / "SONVIA" / "SONVIA.db"));
        EXPECT_TRUE(fs::is_regular_file(data / "SONVIA" / "visual" / "SONVIA.html")) << "the scene page is in place";
        // The log is looked for below HOME in every case, since XDG_DATA_HOME moves the data
        // folder but not the state folder.
        const std::string log = Sonvia::Testing::ReadFileText(user / ".local" / "state" / "SONVIA" / "Logs" / "app.log");
        EXPECT_NE(std::string::npos, log.find("Starting main loop")) << log;
    }
}

// A song given at start, in a folder and under a name beyond ASCII, plays
// from the library; the folder's import lists a song whose name is no
// UTF-8 beside it, and a second start handing that one over plays it.
TEST(PathNamesProgram, SongsOfAnyNameAreImportedAndPlayed)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path music = home.Root() / "home" / "Music";
    // A folder and a file in valid UTF-8: Chinese characters, accented letters and an emoji, which
    // needs four bytes.
    const fs::path named = music / "\xE4\xB8\xAD\xE6\x96\x87 \xC3\x9F" / "caf\xC3\xA9 \xC3\xB1 \xF0\x9F\x8E\xB5.wav";
    // The folder and the file name both hold Latin-1 bytes that are no valid UTF-8, so the path
    // can't be read as text without some special form for them.
    const fs::path bytes = music / "caf\xE9" / "\xE9t\xE9 \xFF.wav";
    WriteSong(named);
    WriteSong(bytes);
    // Static so that the script's lambdas can use them without capturing. They hold the wide form
    // that FromPath makes, the same form in which the engine and the library are asked.
    static std::wstring first;
    static std::wstring second;
    static std::wstring folder;
    first = sonvia::FromPath(named);
    second = sonvia::FromPath(bytes);
    folder = sonvia::FromPath(music);
    // Started in one step and polled in a later one, so it has to outlive both lambdas.
    static std::unique_ptr<Sonvia::Testing::ProgramProcess> handing;
    // The script's steps run in the program's process, whose memory this test can't read, so the
    // second start's exit code comes back through a file.
    const fs::path handingExit = home.Root() / "second-exit.txt";

    ProgramScript script;
    script
        .WaitFor("the song given plays",
                 [](SonviaApp& app) { return MainWindowUp(app) && Playing(first) && InTheLibrary(first); }, 60000)
        .Then("import the music folder",
              [](SonviaApp&) {
                  // The whole music folder is queued, not the two files, so the odd name has to be
                  // found by the program's own walk through the folder.
                  Sonvia::CoreImp::Get().GetImportManager()->QueueImport(L"files", {folder}, -2, L"");
              })
        .WaitFor("both songs are in the library",
                 [](SonviaApp&) { return InTheLibrary(first) && InTheLibrary(second); }, 60000)
        .Then("start again with the other",
              [&home, bytes](SonviaApp&) {
                  // `bytes` is captured by value and passed on as raw bytes. The second start gets
                  // the same home, so it meets the player that is already running.
                  handing = std::make_unique<Sonvia::Testing::ProgramProcess>(
                      SONVIA_PROGRAM, std::vector<std::string>{bytes.string()}, home);
                  // Gives the second start's output files names of their own, such as
                  // second-stderr.txt, which is shown below if the exit code is wrong.
                  handing->SetOutputPrefix("second-");
                  handing->Start();
              })
        .WaitFor("the second start ended",
                 [handingExit](SonviaApp&) {
                     // A time-out of 0 only looks and returns. Waiting here would stop the running
                     // player's event loop, while the second start may need it to take the song
                     // over.
                     if (!handing->WaitForExit(0))
                         return false;
                     // An end by a signal is written as -1, so it can't be mistaken for the
                     // expected 0. The temporary stream is closed at the end of the statement,
                     // before the step reports success.
                     std::ofstream(handingExit) << (handing->ExitedNormally() ? handing->ExitCode() : -1);
                     return true;
                 },
                 60000)
        .WaitFor("the other plays", [](SonviaApp&) { return Playing(second); }, 30000)
        .Close();
    // The first song is given on the command line, as raw bytes.
    const ProgramOutcome outcome = ChildProgram(home, script, {named.string()}).Run(180000);
    handing.reset();
    for (const char* step : {"ok the song given plays", "ok both songs are in the library", "ok the second start ended",
                             "ok the other plays"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(handingExit))
        << Sonvia::Testing::ReadFileText(home.Root() / "second-stderr.txt");
    EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << outcome.Describe();
}

// An Echoverse named beyond ASCII is saved under that name and loads again;
// a package whose file name is no UTF-8 is listed and loads.
TEST(PathNamesProgram, EchoversesOfAnyNameAreSavedAndLoaded)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path skins = home.UserData() / "skins";
    fs::create_directories(skins);
    const fs::path odd = skins / "f\xEAte \xFF.sns";
    // A valid package of the build under a file name that is no UTF-8, placed in the skins folder
    // before the program starts, so only its name is unusual.
    fs::copy_file(Sonvia::Testing::BuiltAppDataFolder() / "58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns", odd);
    static const std::wstring name = L"Soir\u00e9e \u00df \u4e2d\u6587 \U0001F3B5";
    static std::wstring listed;
    static std::wstring saved;
    listed = sonvia::FromPath(odd);
    // The literal is split after "\xA9" because a hex escape takes in every hex digit that
    // follows, and the next letter, "e", is one. The bytes spell the same text as `name` above,
    // with .sns added.
    const fs::path savedFile = skins / "Soir\xC3\xA9" "e \xC3\x9F \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\xB5.sns";
    saved = sonvia::FromPath(savedFile);

    auto loaded = [](const std::wstring& location) {
        Sonvia::Services::SkinManager* skins = Sonvia::CoreImp::Get().GetSkinManager();
        return skins != nullptr && skins->GetCurrentLocation() == location;
    };
    ProgramScript script;
    script.WaitFor("up", MainWindowUp, 60000)
        .Then("load the listed one",
              [](SonviaApp&) {
                  // A local copy goes into the call, so that `listed`, which later steps compare
                  // with, stays as it is.
                  std::wstring path = listed;
                  Sonvia::CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false);
              })
        .WaitFor("the listed one is loaded", [loaded](SonviaApp&) { return loaded(listed); })
        .Then("save it under the name",
              [](SonviaApp&) {
                  Sonvia::Services::SkinManager* skins = Sonvia::CoreImp::Get().GetSkinManager();
                  // The name is set in two places: in the manifest, which GetCurrentName is
                  // checked against later, and as the path for SaveSkin. That path is the bare
                  // name, and the wait that follows expects skins/<name>.sns to come of it.
                  skins->GetCurrentManifest()->properties[Sonvia::IO::ManifestNames::Name] = name;
                  std::wstring path = name;
                  skins->SaveSkin(path, false);
              })
        .WaitFor("the saved one is current", [loaded](SonviaApp&) { return loaded(saved); })
        .Then("load the default, then the saved one again",
              [](SonviaApp&) {
                  // The default is asked for in between because the saved one is already current
                  // at this point. Both loads are requested in one step, without waiting for the
                  // first.
                  Sonvia::Services::SkinManager* skins = Sonvia::CoreImp::Get().GetSkinManager();
                  std::wstring fallback = skins->GetDefaultSkin();
                  skins->LoadSkin(fallback, false, false);
                  std::wstring path = saved;
                  skins->LoadSkin(path, false, false);
              })
        .WaitFor("the saved one is loaded again",
                 [loaded](SonviaApp&) {
                     return loaded(saved) && Sonvia::CoreImp::Get().GetSkinManager()->GetCurrentName() == name;
                 })
        .Then("the rows",
              [&home](SonviaApp&) {
                  Sonvia::Services::Library& library = *Sonvia::CoreImp::Get().GetLibrary();
                  Sonvia::Services::LibrarySession session(library);
                  // Each comparison is written as 1 or 0, so "11" means that both have a row, and
                  // "10" would mean that the saved one has none.
                  std::ofstream(home.Root() / "rows.txt")
                      << (library.FindSkinId(listed) > 0) << (library.FindSkinId(saved) > 0);
              })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* step :
         {"ok the listed one is loaded", "ok the saved one is current", "ok the saved one is loaded again"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << outcome.Describe();
    EXPECT_EQ("11", Sonvia::Testing::ReadFileText(home.Root() / "rows.txt")) << "both are in the library";
    // Looks for the file under the exact UTF-8 bytes, independent of how the program itself turns
    // the location into a path.
    EXPECT_TRUE(fs::is_regular_file(savedFile));
}
