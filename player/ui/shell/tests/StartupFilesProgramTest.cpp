// The whole program under a private X server meeting the user's files at
// start: a library damaged past its version, a settings file it cannot read
// and an Echoverse package that cannot be read are kept aside and told in the
// program's own box, and the next start is an ordinary one; a package file
// the user opens with the program is copied into the Echoverses folder and
// loaded, under a free name when another package has its name there.
#include "FileSystemPath.h"
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "CppSQLite3DB.h"
#include "Library.h"
#include "LibrarySession.h"
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "PackageKeys.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "TestMedia.h"
#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// The file name the first start gives the default Echoverse in the skins folder. Its stem is also
// that Echoverse's Uuid, which the last test writes into a manifest to make a second package of
// the same identity.
const char* const kDefaultPackage = "8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";

void WriteWhole(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the caller starts the program.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The notes as one text: a box's message of several lines spans several notes.
std::string NotesText(const ProgramOutcome& outcome)
{
    std::string text;
    for (const std::string& note : outcome.notes)
        text += note + "\n";
    return text;
}

// Random bytes (the same on every run) over the first pages of the named
// tables of a library file, as damage on a disk leaves them.
void DamageTables(const fs::path& database, const std::vector<std::string>& tables)
{
    // Looks up where each table's root page lies, closes the database, then overwrites just those
    // pages in the raw file. The rest, the file header among it, stays readable, so the program
    // gets past opening the library before it meets the damage.
    int pageSize = 0;
    std::map<std::string, int> roots;
    {
        // The block closes the database before the file is written behind SQLite's back.
        CppSQLite3DB db;
        db.open(database.c_str());
        pageSize = db.execQuery("PRAGMA page_size").getIntField(0);
        // Views and triggers have no page of their own and carry rootpage 0, so they are left out.
        for (CppSQLite3Query query = db.execQuery("SELECT name, rootpage FROM sqlite_master WHERE rootpage > 0");
             !query.eof(); query.nextRow())
            roots[query.getStringField(0)] = query.getIntField(1);
    }
    // Opening for both in and out keeps the existing content; out alone would empty the file.
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    for (const std::string& table : tables) {
        // The ASSERT leaves this helper only, not the test that called it. It also keeps an
        // unknown table from being added to `roots` as page 0, whose offset would be negative.
        ASSERT_EQ(1u, roots.count(table)) << table;
        std::mt19937 random(static_cast<unsigned>(roots[table]));
        std::string bytes(static_cast<size_t>(pageSize), '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        // SQLite numbers its pages from 1: with pages of 4096 bytes, root page 5 begins at 4 *
        // 4096 = 16384.
        file.seekp(static_cast<std::streamoff>(roots[table] - 1) * pageSize);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// One ordinary run makes a library and installs the default Echoverse. Then each case damages
// files while no program runs and starts the program twice: the first start must tell of the
// damage and keep the file, the second must have nothing to tell.
TEST(StartupFilesProgram, DamagedFilesAreKeptAsideAndToldAndTheNextStartIsAnOrdinaryOne)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path music = home.Root() / "home" / "Music";
    fs::create_directories(music);
    // Static, so the lambda in the script can read it without a capture.
    static std::string song;
    song = (music / "kept.wav").string();
    // 20 * 44100 frames are twenty seconds of sound, long enough for the song to be still playing
    // when the script looks.
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(20 * 44100, 2), 2, 44100));

    // A library the program wrote, with a song and its entry.
    ProgramScript first;
    first
        .WaitFor("the song plays",
                 [](SonviaApp& app) {
                     // The condition is asked repeatedly from early in the start, so the engine
                     // may not exist yet.
                     Sonvia::Services::Engine* engine = Sonvia::CoreImp::Get().GetEngine();
                     return MainWindowUp(app) && engine != nullptr && engine->IsPlaying() &&
                            engine->GetSourceName(0) == Sonvia::Helpers::FromUtf8(song);
                 },
                 30000)
        .Close();
    const ProgramOutcome written = ChildProgram(home, first, {song}).Run(120000);
    // A step that succeeds leaves the note "ok " and its name, so the strings looked up here must
    // match the step names in the scripts.
    ASSERT_TRUE(written.HasNote("ok the song plays")) << written.Describe();
    ASSERT_EQ(0, written.exitCode) << written.Describe();
    const fs::path database = home.UserData() / "SONVIA.db";
    const fs::path package = home.UserData() / "skins" / kDefaultPackage;
    ASSERT_TRUE(fs::exists(package)) << "the first start installed the default Echoverse";

    struct Case {
        const char* what;
        // Run only when the case's turn comes, because it works on the files as the runs before it
        // left them.
        std::function<void()> damage;
        // What the box says (a line of it each), and what was kept aside with the bytes it held.
        std::vector<std::string> told;
        // The path before the damage; the check looks for the same path with ".bad" added.
        fs::path kept;
    };
    // Shared by the cases: each `damage` leaves here the bytes that the kept file must hold.
    std::string bytes;
    const Case cases[] = {
        {"a library damaged past its version, and so an Echoverse it has no row for",
         [&] {
             DamageTables(database, {"SONG", "PLAYLIST_ENTRY"});
             // The installed default Echoverse, damaged too.
             std::string noise(static_cast<size_t>(fs::file_size(package)), '\0');
             std::mt19937 random(7);
             for (char& byte : noise)
                 byte = static_cast<char>(random());
             WriteWhole(package, noise);
             // Read after the damage, since the file kept aside is the damaged one. The package's
             // bytes are not compared; for it the message is checked.
             bytes = Sonvia::Testing::ReadFileText(database);
         },
         {"dialog SONVIA Message: The media library " + database.string() + " could not be read.\n"
          "SONVIA started a new, empty library in its place; the old file was kept as " +
              database.string() + ".bad.",
          "Error loading Echoverse: " + package.string() +
              " cannot be read (its first bytes are not those of a package).\nThe file was kept as " +
              package.string() + ".bad."},
         database},
        {"a settings file that is no XML",
         [&] {
             // The text breaks off inside a tag, so no XML parser can accept it.
             bytes = "<options><add key=\"MajorVersion\"";
             WriteWhole(home.Settings() / "options.xml", bytes);
         },
         {"dialog SONVIA Message: The options file " + (home.Settings() / "options.xml").string() +
          " could not be read.\nSONVIA goes on with the default settings; the old file was kept as " +
          (home.Settings() / "options.xml").string() + ".bad."},
         home.Settings() / "options.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        ProgramScript script;
        script.WaitFor("window", &MainWindowUp, 60000).Close();
        const ProgramOutcome damaged = ChildProgram(home, script).Run(120000);
        EXPECT_TRUE(damaged.HasNote("ok window")) << damaged.Describe();
        EXPECT_TRUE(damaged.exited && damaged.exitCode == 0) << damaged.Describe();
        const std::string notes = NotesText(damaged);
        // Searched in the joined text, because an expected message can hold line breaks and so
        // span several notes.
        for (const std::string& told : c.told)
            EXPECT_NE(std::string::npos, notes.find(told)) << told << "\n" << damaged.Describe();
        // Plain == inside EXPECT_TRUE keeps a mismatch from printing two whole binary files into
        // the test log.
        EXPECT_TRUE(bytes == Sonvia::Testing::ReadFileText(c.kept.string() + ".bad")) << "the file is kept whole";
        EXPECT_EQ(std::string::npos, notes.find("Fatal Error")) << damaged.Describe();

        // The next start meets nothing to tell.
        ProgramScript again;
        // A second start on the same home shows that the replacement files can be read and that
        // the damage is told once, not at every start.
        again.WaitFor("window", &MainWindowUp, 60000).Close();
        const ProgramOutcome next = ChildProgram(home, again).Run(120000);
        EXPECT_TRUE(next.HasNote("ok window")) << next.Describe();
        EXPECT_TRUE(next.exited && next.exitCode == 0) << next.Describe();
        EXPECT_FALSE(next.HasNoteStartingWith("dialog SONVIA Message")) << next.Describe();
        // The program went on with default settings after the options file was set aside, so a
        // case added below would otherwise start without the null output.
        home.WriteNullOutputOptions();
    }

    // The library started in the damaged one's place is whole.
    CppSQLite3DB db;
    db.open(database.c_str());
    // quick_check answers with the single row "ok" when it finds nothing wrong, else with a row
    // for each problem.
    EXPECT_STREQ("ok", db.execQuery("PRAGMA quick_check").getStringField(0));
    // The test makes no playlists, so these three are what a new library starts with.
    EXPECT_EQ(3, db.execQuery("SELECT COUNT(*) FROM PLAYLIST").getIntField(0));
}

TEST(StartupFilesProgram, APackageFileTheUserOpensWithTheProgramIsCopiedIntoTheEchoversesFolderAndLoaded)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path downloads = home.Root() / "home" / "Downloads";
    fs::create_directories(downloads);
    const fs::path theirs = downloads / "their room.sns";
    // An Echoverse the Echoverses folder does not hold (the default one is
    // installed there at the first start).
    fs::copy_file(Sonvia::Testing::BuiltAppDataFolder() / "58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns", theirs);
    // Where the program must put its copy: the user's file name, blank included, in the skins
    // folder. Static for the same reason as `song` above.
    static std::wstring copy;
    copy = sonvia::FromPath(home.UserData() / "skins" / "their room.sns");

    ProgramScript script;
    script
        .WaitFor("the copy is the current Echoverse",
                 [](SonviaApp& app) {
                     Sonvia::Services::SkinManager* skins = Sonvia::CoreImp::Get().GetSkinManager();
                     // The location is compared, not just that some Echoverse loaded: loading the
                     // file straight from Downloads would not pass.
                     return MainWindowUp(app) && skins != nullptr && skins->GetCurrentLocation() == copy;
                 },
                 30000)
        .Then("its row",
              [&home](SonviaApp&) {
                  Sonvia::Services::Library& library = *Sonvia::CoreImp::Get().GetLibrary();
                  Sonvia::Services::LibrarySession session(library);
                  // The answer leaves the program through a file in its home, which the test reads
                  // once the program has ended. An id above 0 counts as a row for the copy.
                  std::ofstream(home.Root() / "row.txt") << (library.FindSkinId(copy) > 0 ? "listed" : "missing");
              })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {theirs.string()}).Run(120000);
    EXPECT_TRUE(outcome.HasNote("ok the copy is the current Echoverse")) << outcome.Describe();
    EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << outcome.Describe();
    EXPECT_EQ("listed", Sonvia::Testing::ReadFileText(home.Root() / "row.txt"));
    EXPECT_TRUE(Sonvia::Testing::ReadFileText(theirs) == Sonvia::Testing::ReadFileText(sonvia::ToPath(copy)))
        << "the copy is the user's package";
    EXPECT_TRUE(fs::exists(theirs)) << "and the user's file stays";
}

// An Echoverse package of only its manifest, written as the program writes one.
void WriteManifestOnlyPackage(const fs::path& path, const std::wstring& uuid)
{
    // The Name is the same in all packages made here, so they are told apart by `uuid`. Two calls
    // with one uuid stand for the same Echoverse in two files.
    Sonvia::IO::SkinManifest manifest;
    manifest.properties[Sonvia::IO::ManifestNames::Name] = L"Party";
    manifest.properties[Sonvia::IO::ManifestNames::Uuid] = uuid;
    Sonvia::IO::ZipContainer container(Sonvia::IO::PackageKeys::Defaults());
    container.Create(sonvia::FromPath(path));
    // The handler asks the lambda for the manifest when it writes, and the lambda refers to the
    // local, so both must stay in this function.
    Sonvia::IO::ManifestStreamHandler handler([&manifest] { return &manifest; });
    container.SetEntryFolder(L"");
    handler.Write(container);
    container.Save();
}

TEST(StartupFilesProgram, ThePackageTheUserOpensLoadsAndAnotherOfItsNameInTheEchoversesFolderStaysAsItIs)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path skins = home.UserData() / "skins";
    fs::create_directories(skins);
    const fs::path builtIn = Sonvia::Testing::BuiltAppDataFolder();
    fs::copy_file(builtIn / kDefaultPackage, skins / "party.sns");
    // Taken before the program runs, to show at the end that the six openings left this package
    // untouched.
    const std::string kept = Sonvia::Testing::ReadFileText(skins / "party.sns");

    struct Case {
        const char* what;
        fs::path theirs;
        const char* given;  // what loads, in the Echoverses folder
    };
    const fs::path downloads = home.Root() / "home" / "Downloads";
    // The order matters, as each row meets the copies the earlier ones left. Row 1 finds party.sns
    // taken and becomes "party (2).sns"; row 4, a new Echoverse, finds both taken and becomes
    // "party (3).sns". The other four carry a Uuid the folder already has, so the package there
    // loads, whatever the file's name or bytes.
    const std::vector<Case> cases = {
        {"another Echoverse", downloads / "a" / "party.sns", "party (2).sns"},
        {"the same bytes", downloads / "b" / "party.sns", "party.sns"},
        {"the same Echoverse, other bytes", downloads / "c" / "party.sns", "party.sns"},
        {"a third Echoverse", downloads / "d" / "party.sns", "party (3).sns"},
        {"the same Echoverse from a file of another name", downloads / "e" / "their copy.sns", "party (2).sns"},
        {"the same Echoverse, other bytes, another name", downloads / "f" / "renamed.sns", "party (3).sns"},
    };
    // A folder for each row lets several files be called party.sns at once.
    for (const Case& c : cases)
        fs::create_directories(c.theirs.parent_path());
    fs::copy_file(builtIn / "58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns", cases[0].theirs);
    fs::copy_file(builtIn / kDefaultPackage, cases[1].theirs);
    WriteManifestOnlyPackage(cases[2].theirs, L"8846d764-d1f2-46f1-ba5d-cf3c670429b9");
    WriteManifestOnlyPackage(cases[3].theirs, L"0d3c1b2a-4444-5555-6666-778899aabbcc");
    fs::copy_file(builtIn / "58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns", cases[4].theirs);
    WriteManifestOnlyPackage(cases[5].theirs, L"0d3c1b2a-4444-5555-6666-778899aabbcc");

    ProgramScript script;
    // The openings below use the running program's command and skin managers, so the window must
    // be up first.
    script.WaitFor("up", MainWindowUp, 30000);
    for (const Case& c : cases) {
        // Copies for the lambdas to capture by value, so each step keeps its own paths.
        const fs::path theirs = c.theirs;
        const fs::path given = skins / c.given;
        // As the window opens a path the user gives it.
        script
            .Then(std::string("opened: ") + c.what,
                  [theirs](SonviaApp&) {
                      // ExecuteUrl needs somewhere to put the scheme; the test does not look at
                      // it.
                      int scheme = 0;
                      Sonvia::CoreImp::Get().GetCommandManager()->ExecuteUrl(
                          sonvia::FromPath(theirs), &scheme, Sonvia::Services::CommandManager::Origin::User);
                  })
            .WaitFor(std::string("loaded: ") + c.what, [given](SonviaApp&) {
                // This `skins` is the manager and hides the folder path of the same name outside.
                // Waiting here before the next opening keeps the copies numbered in the table's
                // order.
                Sonvia::Services::SkinManager* skins = Sonvia::CoreImp::Get().GetSkinManager();
                return skins != nullptr && skins->GetCurrentLocation() == sonvia::FromPath(given);
            });
    }
    script.Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    for (const Case& c : cases)
        EXPECT_TRUE(outcome.HasNote(std::string("ok loaded: ") + c.what)) << c.what << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << outcome.Describe();

    EXPECT_TRUE(Sonvia::Testing::ReadFileText(skins / "party.sns") == kept) << "the package there stays as it is";
    // The two rows whose package was new to the folder, so the two that must have been copied byte
    // for byte.
    for (const auto& [theirs, copy] : {std::pair{cases[0].theirs, "party (2).sns"}, {cases[3].theirs, "party (3).sns"}})
        EXPECT_TRUE(Sonvia::Testing::ReadFileText(theirs) == Sonvia::Testing::ReadFileText(skins / copy)) << copy;
    // Had the second row been copied too, it would have taken "party (3).sns" and pushed the third
    // Echoverse to "party (4).sns".
    EXPECT_FALSE(fs::exists(skins / "party (4).sns")) << "a package already there is not copied again";
    // The last two rows bring names that are free in the folder, so a check by name alone would
    // have copied them; matching by Uuid does not.
    for (const char* name : {"their copy.sns", "renamed.sns"})
        EXPECT_FALSE(fs::exists(skins / name)) << name << ": the Echoverse is listed once";
}

}  // namespace
