// The whole program under a private X server, started the way a user opens
// a playlist file with it ("Sonvia list.m3u" in the list's folder, or the
// address of a list on a server on 127.0.0.1): the list becomes a playlist
// of the songs it names, stored where they are, and its first song plays;
// what it names that is no song is left out and named; a long list comes in
// while the window goes on; a folder is told as a folder.
#include "ChildProgram.h"
#include "ProgramHome.h"
#include "ProgramTestData.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "TestMedia.h"
#include "support/LocalHttpServer.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/ListImport.h"
#include "manager/PlaylistManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::Testing::Rows;
using Sonvia::Testing::WriteSong;

namespace {

// The program is started in the folder of the list it is given.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : mBefore(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(mBefore); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path mBefore;
};

// A box of the program showed the text (one of several lines, which the
// notes keep as lines of their own).
bool HasDialog(const ProgramOutcome& outcome, const std::string& text)
{
    std::string notes;
    for (const std::string& note : outcome.notes)
        notes += note + "\n";
    for (size_t at = notes.find(text); at != std::string::npos; at = notes.find(text, at + 1)) {
        const size_t line = notes.rfind('\n', at);
        const size_t start = line == std::string::npos ? 0 : line + 1;
        if (notes.compare(start, 7, "dialog ") == 0)
            return true;
    }
    return false;
}

// Holds the program's list imports where they are about to read the list,
// until released (or the import is to stop). Made before the program's
// process is forked from this one: the program's copy holds its imports.
class HeldListRead {
public:
    HeldListRead()
    {
        Sonvia::Services::ListImport::SetReadHook([this](const std::wstring&, const std::atomic<bool>* stop) {
            std::unique_lock<std::mutex> lock(mLock);
            mHeld = true;
            // The stop flag is only looked at: a close of the program ends the hold too.
            while (!mReleased && !(stop != nullptr && stop->load()))
                mWake.wait_for(lock, std::chrono::milliseconds(50));
        });
    }
    ~HeldListRead() { Sonvia::Services::ListImport::SetReadHook(nullptr); }
    HeldListRead(const HeldListRead&) = delete;
    HeldListRead& operator=(const HeldListRead&) = delete;

    bool IsHeld()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mHeld;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mReleased = true;
        }
        mWake.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mWake;
    bool mHeld = false;
    bool mReleased = false;
};

bool SkippedBoxShown(const ProgramOutcome& outcome)
{
    return std::any_of(outcome.notes.begin(), outcome.notes.end(), [](const std::string& note) {
        return note.rfind("dialog ", 0) == 0 && note.find("skipped") != std::string::npos;
    });
}

TEST(PlaylistFileProgram, AnExtendedM3uGivenToTheProgramIsImportedWithItsSongsWhereTheyAreAndPlays)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path folder = home.Root() / "music" / "evening";
    fs::create_directories(folder);
    const auto signal = sonvia::input::test::MakeSignal(20 * 44100, 2);
    static std::string first;
    first = (folder / "01 intro.mp3").string();
    const std::string second = (folder / "02 second.mp3").string();
    for (const std::string& song : {first, second})
        ASSERT_EQ("", sonvia::input::test::WriteMp3(song, signal, 2, 44100, {{"title", "Tagged"}}, 3));
    std::ofstream(folder / "list.m3u") << "#EXTM3U\n#PLAYLIST:Evening\n#EXTINF:215,Intro: Overture\n01 intro.mp3\n"
                                          "#EXTVLCOPT:network-caching=1000\n#EXTINF:12,Second\nfile://"
                                       << folder.string() << "/02%20second.mp3\n#EXTINF:30,Gone\nmissing.mp3\n";

    ProgramScript script;
    script
        .WaitFor("the list's first song plays",
                 [](SonviaApp& app) {
                     Sonvia::Services::PlaylistManager& playlists = *Sonvia::CoreImp::Get().GetPlaylistManager();
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     const int active = playlists.GetActivePlaylistId();
                     return MainWindowUp(app) && active > 0 &&
                            playlists.GetPlaylistName(active) == L"list" && playlists.GetCurrentIndex() == 0 &&
                            engine.IsPlaying() && engine.GetSourceName(0) == Sonvia::Helpers::FromUtf8(first);
                 },
                 30000)
        .Screenshot("playlist-file-program-playing.png")
        .Close();
    ProgramOutcome outcome;
    {
        InFolder started(folder);
        outcome = ChildProgram(home, script, {"list.m3u"}).Run(120000);
    }
    EXPECT_TRUE(outcome.HasNote("ok the list's first song plays")) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    const std::string skipped = "1 entry of the playlist \"list\" was skipped: \"missing.mp3\" does not exist.";
    EXPECT_TRUE(HasDialog(outcome, skipped)) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog Import Music")) << "the list filled the library";
    // The entry left out is in the log, by the path it was looked for at, as a warning.
    const std::string log = home.ReadLog();
    const size_t told = log.find("1 entry was left out: \"" + (folder / "missing.mp3").string() + "\" does not exist.");
    ASSERT_NE(std::string::npos, told) << log;
    const size_t line = log.rfind('\n', told) + 1;
    EXPECT_NE(std::string::npos, log.substr(line, told - line).find(" WARN | Queue Manager: ")) << log.substr(line);

    const fs::path database = home.UserData() / "SONVIA.db";
    ASSERT_TRUE(fs::exists(database));
    EXPECT_EQ((std::vector<std::string>{first + "|Intro: Overture|215000", second + "|Second|12000"}),
              Rows(database, "SELECT LOCATION, NAME, TIME FROM SONG ORDER BY LOCATION"));
    EXPECT_EQ((std::vector<std::string>{"list|" + first, "list|" + second}),
              Rows(database, "SELECT PLAYLIST.NAME, SONG.LOCATION FROM PLAYLIST_ENTRY "
                             "JOIN PLAYLIST ON PLAYLIST.ID = PLAYLIST_ID JOIN SONG ON SONG.ID = SONG_ID "
                             "WHERE PLAYLIST_ID > 0 ORDER BY PLAY_INDEX"));
}

TEST(PlaylistFileProgram, AListBringsInOnlyWhatPlaysNamesTheRestAndLeavesTheWindowFreeMeanwhile)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path folder = home.Root() / "music" / "long";
    fs::create_directories(folder / "folder");
    static std::string first;
    first = (folder / "00.wav").string();
    // The first song plays long enough to be seen playing on a busy machine;
    // the others last a tenth of a second.
    const auto signal = sonvia::input::test::MakeSignal(4410, 2);
    std::string songs;
    for (int n = 0; n < 30; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", n);
        ASSERT_EQ("", sonvia::input::test::WriteWav((folder / name).string(),
                                                    n == 0 ? sonvia::input::test::MakeSignal(30 * 44100, 2) : signal, 2,
                                                    44100));
        songs += std::string(name) + "\n";
    }
    std::ofstream(folder / "notes.txt") << "a text, not a song\n";
    std::ofstream(folder / "random.mp3") << std::string(4000, '\x5A');
    std::ofstream(folder / "empty.wav");
    // Bad entries before the first song; then the songs, again and again.
    std::string list = "long.m3u\nnotes.txt\nrandom.mp3\nempty.wav\nfolder\n";
    for (int round = 0; round < 100; ++round)
        list += songs;
    std::ofstream(folder / "long.m3u") << list;

    // The list is read only once the window was seen going on meanwhile.
    static std::unique_ptr<HeldListRead> held;
    held = std::make_unique<HeldListRead>();
    ProgramScript script;
    script
        // Checked at the window's idle time: the window takes its turns while the import waits.
        .WaitFor("the window goes on while the list comes in",
                 [](SonviaApp& app) {
                     Sonvia::Services::PlaylistManager& playlists = *Sonvia::CoreImp::Get().GetPlaylistManager();
                     return MainWindowUp(app) && held->IsHeld() && playlists.FindPlaylistIdByName(L"long") == -1;
                 },
                 30000)
        .Then("let the list be read", [](SonviaApp&) { held->Release(); })
        .WaitFor("the list's first song plays",
                 [](SonviaApp&) {
                     Sonvia::Services::PlaylistManager& playlists = *Sonvia::CoreImp::Get().GetPlaylistManager();
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     const int active = playlists.GetActivePlaylistId();
                     return active > 0 && playlists.GetPlaylistName(active) == L"long" &&
                            playlists.GetCurrentIndex() == 0 && engine.IsPlaying() &&
                            engine.GetSourceName(0) == Sonvia::Helpers::FromUtf8(first);
                 },
                 120000)
        .Close();
    ProgramOutcome outcome;
    {
        InFolder started(folder);
        outcome = ChildProgram(home, script, {"long.m3u"}).Run(240000);
    }
    held.reset();
    EXPECT_TRUE(outcome.HasNote("ok the window goes on while the list comes in")) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("ok the list's first song plays")) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(HasDialog(outcome, "5 entries of the playlist \"long\" were skipped:\n\"folder\" is a folder.\n"
                                   "\"long.m3u\", \"notes.txt\", \"random.mp3\" and 1 more are no songs that SONVIA "
                                   "can play."))
        << outcome.Describe();
    // The library was empty while the list came in: asked only if it stays so.
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog Import Music")) << outcome.Describe();

    const fs::path database = home.UserData() / "SONVIA.db";
    EXPECT_EQ((std::vector<std::string>{"30"}), Rows(database, "SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ((std::vector<std::string>{"3000"}),
              Rows(database, "SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID > 0"));
    EXPECT_EQ((std::vector<std::string>{}),
              Rows(database, "SELECT LOCATION FROM SONG WHERE LOCATION NOT LIKE '%.wav' OR LOCATION LIKE '%empty%'"));
}

TEST(PlaylistFileProgram, AFolderGivenToTheProgramIsToldAsAFolder)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path folder = home.Root() / "music";
    fs::create_directories(folder);

    ProgramScript script;
    script
        .WaitFor("the window is up",
                 MainWindowUp,
                 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {folder.string()}).Run(120000);
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(HasDialog(outcome, "\"" + folder.string() + "\" is a folder, not a song or a playlist file."))
        << outcome.Describe();
    EXPECT_FALSE(HasDialog(outcome, "cannot be found")) << outcome.Describe();
}

// A list without "#EXTM3U" as other players write them: its '#' lines are
// comments and titles, never files to look for.
TEST(PlaylistFileProgram, APlainM3uWithCommentsAndTitlesIsImportedWithoutAFalseSkippedBox)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path folder = home.Root() / "music";
    fs::create_directories(folder);
    static std::string first;
    first = WriteSong(folder / "a.wav", 3);
    const std::string second = WriteSong(folder / "d.wav", 5);
    const std::string third = WriteSong(folder / "Intro: Overture.wav", 4);
    std::ofstream(folder / "list.m3u") << "# Playlist written by Other Player\n#EXTINF:3,Song A\na.wav\n"
                                          "#EXTINF:5,Song D\nd.wav\nIntro: Overture.wav\n";

    ProgramScript script;
    script
        .WaitFor("the list's first song plays",
                 [](SonviaApp& app) {
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     return MainWindowUp(app) &&
                            engine.IsPlaying() && engine.GetSourceName(0) == Sonvia::Helpers::FromUtf8(first);
                 },
                 30000)
        .Close();
    ProgramOutcome outcome;
    {
        InFolder started(folder);
        outcome = ChildProgram(home, script, {"list.m3u"}).Run(120000);
    }
    EXPECT_TRUE(outcome.HasNote("ok the list's first song plays")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(SkippedBoxShown(outcome)) << outcome.Describe();

    const fs::path database = home.UserData() / "SONVIA.db";
    EXPECT_EQ((std::vector<std::string>{first + "|Song A|3000", second + "|Song D|5000"}),
              Rows(database, "SELECT LOCATION, NAME, TIME FROM SONG WHERE NAME LIKE 'Song %' ORDER BY LOCATION"));
    // The last song's own name, and not the length of a stream its list never gave it.
    EXPECT_EQ((std::vector<std::string>{third + "|Intro: Overture|0"}),
              Rows(database, "SELECT LOCATION, NAME, IFNULL(TIME, 0) = -1000 FROM SONG WHERE NAME LIKE 'Intro%'"));
    EXPECT_EQ(3u, Rows(database, "SELECT ID FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID > 0").size());
}

// A list on the web: its stream keeps the list's title once it plays, its
// https entry is kept, what names this machine is left out, and no log line
// writes the address's password or lets an entry break a line.
TEST(PlaylistFileProgram, AListFromTheWebKeepsItsTitlesAndStaysOnTheWebAndTheLogStaysClean)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    fs::create_directories(home.Root() / "music");
    const std::string mine = WriteSong(home.Root() / "music" / "mine.wav", 3);
    std::ifstream song(WriteSong(home.Root() / "music" / "served.wav", 20), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(song)), std::istreambuf_iterator<char>());
    const std::string list = "#EXTM3U\n#EXTINF:-1,Radio\nstream\n" + mine + "\n/tmp/a" + std::string(1, '\0') +
                             "b.mp3\n/tmp/c\r    (0:0:0) | ERROR | forged\n#EXTINF:-1,Secure\nhttps://127.0.0.1:1/secure\n";
    sonvia::test::LocalHttpServer server;
    server.route("/lists/radio.m3u", [list](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, list, "audio/x-mpegurl");
    });
    server.route("/lists/stream", [bytes](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, bytes, "audio/wav");
    });
    const std::string address = server.url("/lists/radio.m3u");
    const std::string withUser = address.substr(0, 7) + "user:secret@" + address.substr(7);
    static std::wstring stream;
    stream = Sonvia::Helpers::FromUtf8(withUser.substr(0, withUser.rfind('/')) + "/stream");

    ProgramScript script;
    script
        .WaitFor("the list's stream plays",
                 [](SonviaApp& app) {
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     return MainWindowUp(app) &&
                            engine.IsPlaying() && engine.GetSourceName(0) == stream;
                 },
                 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {withUser}).Run(120000);
    EXPECT_TRUE(outcome.HasNote("ok the list's stream plays")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();

    EXPECT_EQ((std::vector<std::string>{Sonvia::Helpers::ToUtf8(stream) + "|Radio|-1000",
                                        "https://127.0.0.1:1/secure|Secure|-1000"}),
              Rows(home.UserData() / "SONVIA.db", "SELECT LOCATION, NAME, TIME FROM SONG ORDER BY LOCATION"));

    for (const auto& file : fs::directory_iterator(home.Logs())) {
        const std::string text = Sonvia::Testing::ReadFileText(file.path());
        EXPECT_EQ(std::string::npos, text.find("secret")) << file.path() << "\n" << text;
        EXPECT_EQ(std::string::npos, text.find('\0')) << file.path();
        EXPECT_EQ(std::string::npos, text.find('\r')) << file.path();
    }
    // Every line of the program's log is one of its own lines.
    std::istringstream lines(home.ReadLog());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(" | ", line.substr(11, 3)) << line;
    EXPECT_NE(std::string::npos, home.ReadLog().find("BEGIN: Downloading \"" + address + "\"")) << home.ReadLog();
    EXPECT_NE(std::string::npos, home.ReadLog().find("\"" + mine + "\" is not a web location")) << home.ReadLog();
}

}  // namespace

// A PLS as other players write them: spaces around '=', CRLF lines, counted
// from File0, a name in the 8-bit Windows code page, a line of no number.
TEST(PlaylistFileProgram, APlsAnotherPlayerWroteIsImportedWithEveryEntry)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path folder = home.Root() / "music";
    static std::string first;
    first = WriteSong(folder / "Caf\xC3\xA9.wav", 3);
    const std::string second = WriteSong(folder / "b.wav", 4);
    const std::string third = WriteSong(folder / "c.wav", 5);
    std::ofstream(folder / "list.pls", std::ios::binary)
        << "[playlist]\r\nNumberOfEntries = 3\r\nFile0 = Caf\xE9.wav\r\nTitle0 = Caf\xE9\r\nLength0 = 3\r\n"
           "File1 = b.wav\r\nTitle1 = Song B\r\nFile2 = c.wav\r\nTitle2 = Song C\r\nFileX = nothing.wav\r\n"
           "Version = 2\r\n";

    ProgramScript script;
    script
        .WaitFor("the list's first song plays",
                 [](SonviaApp& app) {
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     return MainWindowUp(app) && engine.IsPlaying() &&
                            engine.GetSourceName(0) == Sonvia::Helpers::FromUtf8(first);
                 },
                 30000)
        .Close();
    ProgramOutcome outcome;
    {
        InFolder started(folder);
        outcome = ChildProgram(home, script, {"list.pls"}).Run(120000);
    }
    EXPECT_TRUE(outcome.HasNote("ok the list's first song plays")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(SkippedBoxShown(outcome)) << outcome.Describe();

    const fs::path database = home.UserData() / "SONVIA.db";
    EXPECT_EQ((std::vector<std::string>{first + "|Caf\xC3\xA9", second + "|Song B", third + "|Song C"}),
              Rows(database, "SELECT LOCATION, NAME FROM SONG ORDER BY LOCATION"));
    EXPECT_EQ((std::vector<std::string>{"3000"}), Rows(database, "SELECT TIME FROM SONG WHERE NAME = 'Caf\xC3\xA9'"));
    EXPECT_EQ(3u, Rows(database, "SELECT ID FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID > 0").size());
    // The line of no number is told.
    EXPECT_NE(std::string::npos, home.ReadLog().find("FileX = nothing.wav")) << home.ReadLog();
}
