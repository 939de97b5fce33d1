// The importer "files" on its own, over the real engine's tag reading and a
// real library, run on the test's thread as the worker would run it.
#include "EngineImportFixture.h"

#include "FileSystemPath.h"
#include "LibrarySession.h"
#include "errors/Exception.h"
#include "helpers/DummyProgressCallback.h"
#include "helpers/Utf8Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Testing
{
namespace
{

using Strings = std::vector<std::wstring>;

class FileImporterTest : public EngineImportFixture
{
protected:
    FileImporterTest() : library(OpenLibrary()), session(*library), importer(FileServices())
    {
        importer.SetLibrary(library.get());
    }

    void Import(const std::string& path, int playlistId = -2, const std::wstring& referrer = L"")
    {
        importer.Import(Helpers::FromUtf8(path), &progress, playlistId, referrer);
    }

    // Song names in location order.
    std::string Names() { return Text("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT NAME FROM SONG ORDER BY LOCATION)"); }

    std::unique_ptr<Services::Library> library;
    Services::LibrarySession session;
    Services::FileImporter importer;
    Helpers::DummyProgressCallback progress;
};

TEST_F(FileImporterTest, AFolderGivesItsAudioFilesAndTheirSubfoldersByTheEnginesFileTypes)
{
    media.WriteMp3(File("tree/a.MP3"), {"Song A", "Artist", "Album", "1", "2001"});
    TaggedFiles::WriteJunk(File("tree/b.txt"), "not a song");
    media.WriteMp3(File("tree/sub/c.mp3"), {"Song C", "Artist", "Album", "2", ""});
    const int playlist = library->CreatePlaylist(L"Other");
    StatusRecorder recorder(status);

    Import(File("tree"));

    EXPECT_EQ("Song A,Song C", Names());
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(0, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = " + std::to_string(playlist)));
    EXPECT_EQ("Artist", Text("SELECT ARTIST FROM SONGVIEW WHERE NAME = 'Song A'"));
    EXPECT_EQ("Album", Text("SELECT ALBUM FROM SONGVIEW WHERE NAME = 'Song C'"));
    EXPECT_EQ("2001", Text("SELECT YEAR FROM SONG WHERE NAME = 'Song A'"));
    EXPECT_EQ(1, Count("SELECT COUNT(*) FROM ALBUM"));
    // The engine's extension list is kept once per type, in lower case.
    const Strings& extensions = importer.GetExtensions();
    EXPECT_EQ(1, std::count(extensions.begin(), extensions.end(), L"mp3"));
    importer.SetLibrary(library.get());
    EXPECT_EQ(extensions.size(), importer.GetExtensions().size());

    const Strings texts = recorder.Texts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"Scanning \"" + WideFile("tree/sub") + L"\""));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"Importing \"Song C\""));
}

TEST_F(FileImporterTest, ImportingAgainAddsNoSongButAppendsToTheTargetPlaylistAgain)
{
    media.WriteMp3(File("tree/a.mp3"), {"A", "", "", "", ""});
    media.WriteWav(File("tree/b.wav"));
    const int playlist = library->CreatePlaylist(L"Target");
    const std::string entries = "SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = " + std::to_string(playlist);

    Import(File("tree"), playlist);
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(2, Count(entries));
    Import(File("tree"), playlist);
    Import(File("tree/b.wav"), playlist);
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(5, Count(entries));
    // In play order, without gaps.
    EXPECT_EQ("0,1,2,3,4", Text("SELECT GROUP_CONCAT(PLAY_INDEX, ',') FROM (SELECT PLAY_INDEX FROM PLAYLIST_ENTRY "
                                "WHERE PLAYLIST_ID = " + std::to_string(playlist) + " ORDER BY PLAY_INDEX)"));
}

// Files whose names differ only in letter case are files of their own: each
// comes in as a song with its own tags, and a second import finds each again.
TEST_F(FileImporterTest, FilesWhoseNamesDifferOnlyInLetterCaseAreSongsOfTheirOwn)
{
    media.WriteMp3(File("tree/Case.mp3"), {"Upper", "", "", "", ""});
    media.WriteMp3(File("tree/case.mp3"), {"Lower", "", "", "", ""});
    media.WriteMp3(File("tree/CASE.MP3"), {"Capitals", "", "", "", ""});
    const std::string stored = "SELECT GROUP_CONCAT(SUBSTR(LOCATION, " + std::to_string(File("tree/").size() + 1) +
                               ") || '=' || NAME, ',') FROM (SELECT * FROM SONG ORDER BY LOCATION)";

    Import(File("tree"));
    EXPECT_EQ("CASE.MP3=Capitals,Case.mp3=Upper,case.mp3=Lower", Text(stored));
    const int playlist = library->CreatePlaylist(L"Again");
    Import(File("tree"), playlist);
    Import(File("tree/case.mp3"), playlist);
    EXPECT_EQ("CASE.MP3=Capitals,Case.mp3=Upper,case.mp3=Lower", Text(stored));
    EXPECT_EQ("Capitals,Lower,Lower,Upper",
              Text("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT SONG.NAME FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = "
                   "SONG_ID WHERE PLAYLIST_ID = " + std::to_string(playlist) + " ORDER BY SONG.NAME)"));
}

TEST_F(FileImporterTest, WebLocationsAreTakenWithoutReadingThemAndOtherSchemesAreNot)
{
    struct Case
    {
        std::wstring location;
        std::string name;  // "(no row)" when not imported
        std::string referrer;
    };
    const Case cases[] = {
        {L"http://127.0.0.1/radio/", "", "http://127.0.0.1/page"},
        {L"HTTP://127.0.0.1/music/Song%20One.mp3", "Song One", "http://127.0.0.1/page"},
        {L"ftp://127.0.0.1/pub/tune.ogg", "tune", "http://127.0.0.1/page"},
        {L"https://127.0.0.1/secure.mp3", "secure", "http://127.0.0.1/page"},
        {L"gopher://127.0.0.1/old.mp3", "(no row)", ""},
        {WideFile("missing.mp3"), "(no row)", ""},
    };
    for (const Case& test : cases)
    {
        importer.Import(test.location, &progress, -2, L"http://127.0.0.1/page");
        const std::string location = Helpers::ToUtf8(test.location);
        EXPECT_EQ(test.name, Text("SELECT NAME FROM SONG WHERE LOCATION = '" + location + "'")) << location;
        if (test.name != "(no row)")
        {
            EXPECT_EQ(test.referrer, Text("SELECT REFERRER FROM SONGVIEW WHERE LOCATION = '" + location + "'"))
                << location;
        }
    }
    // Without a referrer, none is recorded.
    importer.Import(L"http://127.0.0.1/plain.mp3", &progress, -2, L"");
    EXPECT_EQ("(null)", Text("SELECT REFERRER FROM SONGVIEW WHERE LOCATION = 'http://127.0.0.1/plain.mp3'"));
}

TEST_F(FileImporterTest, HiddenEntriesAreLeftOutAndALinkCycleIsWalkedOnce)
{
    media.WriteMp3(File("tree/a.mp3"), {"A", "", "", "", ""});
    media.WriteMp3(File("tree/.hidden/h.mp3"), {"Hidden", "", "", "", ""});
    media.WriteMp3(File("tree/.dot.mp3"), {"Dot", "", "", "", ""});
    media.WriteMp3(File("tree/sub/c.mp3"), {"C", "", "", "", ""});
    // Links are followed: a linked folder elsewhere is walked, a link back is not walked again.
    media.WriteMp3(File("elsewhere/e.mp3"), {"E", "", "", "", ""});
    ASSERT_EQ(0, symlink("..", File("tree/sub/up").c_str()));
    ASSERT_EQ(0, symlink(File("elsewhere").c_str(), File("tree/sub/linked").c_str()));
    ASSERT_EQ(0, symlink(File("tree/sub").c_str(), File("tree/again").c_str()));

    Import(File("tree"));
    EXPECT_EQ("A,C,E", Text("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT NAME FROM SONG ORDER BY NAME)"));
}

TEST_F(FileImporterTest, FilesTheEngineCannotOpenAsAudioAreLeftOutAndCounted)
{
    std::string noise(8192, '\0');
    std::mt19937 random(45);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const std::pair<const char*, std::string> junk[] = {
        {"tree/text.mp3", "Dear diary, this is not a song.\n"},
        {"tree/empty.mp3", ""},
        {"tree/noise.mp3", noise},
        {"tree/header only.mp3", std::string("ID3\x03\x00\x00\x00\x00\x7f", 9)},
        {"tree/sub/noise.wav", noise},
        {"tree/sub/EMPTY.FLAC", ""},
    };
    for (const auto& [name, bytes] : junk)
        TaggedFiles::WriteJunk(File(name), bytes);
    // A pipe would keep the engine's read waiting for a writer.
    ASSERT_EQ(0, mkfifo(File("tree/pipe.mp3").c_str(), 0644));
    media.WriteUntaggedMp3(File("tree/no tags.mp3"));
    media.WriteWav(File("tree/sub/tone.wav"));

    Import(File("tree"));
    EXPECT_EQ("no tags,tone", Names());
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_TRUE(LoggedErrors().empty());
    const Strings logged = LoggedWarnings();
    ASSERT_EQ(7u, logged.size());
    for (const auto& [name, bytes] : junk)
    {
        EXPECT_EQ(1, std::count_if(logged.begin(), logged.end(), [&](const std::wstring& line) {
                      return line.find(L"\"" + WideFile(name) + L"\" was left out") != std::wstring::npos;
                  })) << name;
    }
    EXPECT_EQ((Strings{L"7 files were not imported: the player cannot open them as audio."}),
              importer.TakeLeftOutNotes());
    EXPECT_TRUE(importer.TakeLeftOutNotes().empty()) << "told once";
    Import(File("tree/text.mp3"));
    EXPECT_EQ((Strings{L"1 file was not imported: the player cannot open it as audio."}), importer.TakeLeftOutNotes());
}

TEST_F(FileImporterTest, AFileThatCannotBeReadOrStoredIsLoggedAndTheWalkGoesOn)
{
    media.WriteMp3(File("tree/1.mp3"), {"One", "", "", "", ""});
    media.WriteMp3(File("tree/2.mp3"), {"Refused", "", "", "", ""});
    media.WriteMp3(File("tree/3.mp3"), {"Three", "", "", "", ""});
    media.WriteMp3(File("tree/4.mp3"), {"Four", "", "", "", ""});
    // The database refuses one song, the engine fails on another.
    Raw().execDML("CREATE TRIGGER refuse BEFORE INSERT ON SONG WHEN NEW.NAME = 'Refused' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Services::FileImporterServices services = FileServices();
    const auto read = services.audioFileInfo;
    services.audioFileInfo = [read](const std::wstring& path, API::IMetadata* record) {
        if (path.find(L"/4.mp3") != std::wstring::npos)
            throw Exception(L"the engine failed");
        read(path, record);
    };
    Services::FileImporter failing(services);
    failing.SetLibrary(library.get());
    const int playlist = library->CreatePlaylist(L"Target");
    failing.Import(WideFile("tree"), &progress, playlist, L"");

    EXPECT_EQ("One,Three", Names());
    // No song without its entries.
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = " + std::to_string(playlist)));
    // The song the database refused is an error; the file the engine failed on is left out.
    ASSERT_EQ(1u, LoggedErrors().size());
    EXPECT_NE(std::wstring::npos, LoggedErrors()[0].find(L"refused")) << Helpers::ToUtf8(LoggedErrors()[0]);
    ASSERT_EQ(1u, LoggedWarnings().size());
    EXPECT_NE(std::wstring::npos,
              LoggedWarnings()[0].find(L"4.mp3\" was left out: its tags cannot be read: the engine failed"))
        << Helpers::ToUtf8(LoggedWarnings()[0]);
}

TEST_F(FileImporterTest, AFolderThatCannotBeOpenedIsLoggedAndTheRestIsImported)
{
    media.WriteMp3(File("tree/a.mp3"), {"A", "", "", "", ""});
    media.WriteMp3(File("tree/locked/b.mp3"), {"B", "", "", "", ""});
    media.WriteMp3(File("tree/z/c.mp3"), {"C", "", "", "", ""});
    ASSERT_EQ(0, chmod(File("tree/locked").c_str(), 0));
    StatusRecorder recorder(status);
    {
        OrdinaryUserFiles user(home.Root());
        if (!user.Active())
            GTEST_SKIP() << "permissions cannot be made to bind here";
        Import(File("tree"));
    }
    EXPECT_EQ("A,C", Names());
    ASSERT_EQ(1u, LoggedErrors().size());
    EXPECT_NE(std::wstring::npos, LoggedErrors()[0].find(WideFile("tree/locked")));
    const Strings texts = recorder.Texts();
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), L"Skipped \"" + WideFile("tree/locked") + L"\": it cannot be read"));
    EXPECT_EQ((Strings{L"1 folder could not be read; what it holds was not imported."}), importer.TakeLeftOutNotes());
}

TEST_F(FileImporterTest, ACancelStopsTheWalkWithinOneFileAndKeepsWhatCameIn)
{
    class CancelAfter : public API::IProgressCallback
    {
    public:
        explicit CancelAfter(std::function<bool()> done) : mDone(std::move(done)) {}
        bool IsCancelled() override { return mDone(); }
        void Cancel() override {}
        void NotifyProgress(int) override {}
        std::wstring GetProgressText() override { return L""; }
        SONVIA_RESERVED_SLOTS

    private:
        std::function<bool()> mDone;
    };
    for (int n = 0; n < 30; ++n)
        media.WriteMp3(File("tree/" + std::to_string(n) + ".mp3"), {"Song " + std::to_string(n), "", "", "", ""});
    int asked = 0;
    CancelAfter cancel([&] { return ++asked > 10; });
    importer.Import(WideFile("tree"), &cancel, -2, L"");
    EXPECT_EQ(10, Count("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(10, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
}

// Also names whose bytes are no UTF-8: each is walked, read by the engine
// and stored under a location that names the file again.
TEST_F(FileImporterTest, NamesWithLettersBeyondAsciiSurviveTheWalk)
{
    const char* const files[] = {"tree/Café Ñandú/ça.mp3", "tree/中文 ß/🎵.mp3", "tree/caf\xE9/\xE9t\xE9 \xFF.mp3"};
    for (const char* file : files)
        media.WriteUntaggedMp3(File(file));
    Import(File("tree"));
    EXPECT_EQ(3, Count("SELECT COUNT(*) FROM SONG"));
    for (const char* file : files)
    {
        SCOPED_TRACE(file);
        const std::wstring location = sonvia::PathText(File(file));
        EXPECT_GT(library->FindSongId(location, false), 0);
        API::MetaMap record;
        ASSERT_TRUE(library->GetSongMetadata(location, record));
        EXPECT_EQ(Services::FileImporter::BaseNameOf(location), record[API::NAME]);
        EXPECT_EQ(File(file), sonvia::PathBytes(record[API::LOCATION]));
    }
    EXPECT_EQ(File("tree/Café Ñandú/ça.mp3"), Text("SELECT LOCATION FROM SONG WHERE NAME = 'ça'"));
}

} // namespace
} // namespace Sonvia::Testing
