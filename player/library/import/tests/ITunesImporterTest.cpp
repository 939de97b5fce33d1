// The importer "itunes" over property lists the tests write, into a real
// library; the locations point into the test's own folder.
#include "FileSystemPath.h"
#include "ImportTestSupport.h"
#include "PlistWriter.h"

#include "CppSQLite3DB.h"
#include "LibrarySession.h"
#include "helpers/DummyProgressCallback.h"
#include "helpers/Utf8Text.h"
#include "iTunesImporter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Sonvia::Testing
{
namespace
{

using Strings = std::vector<std::wstring>;

// Counts the progress notifications; cancelled once `cancelAfter` questions were asked.
class CountingProgress : public API::IProgressCallback
{
public:
    bool IsCancelled() override { return cancelAfter >= 0 && ++asked > cancelAfter; }
    void Cancel() override {}
    void NotifyProgress(int) override { ++notified; }
    std::wstring GetProgressText() override { return L""; }
    SONVIA_RESERVED_SLOTS

    int cancelAfter = -1;
    int asked = 0;
    int notified = 0;
};

class ITunesImporterTest : public ImportFixture
{
protected:
    ITunesImporterTest() : library(OpenLibrary()), session(*library), importer(&status)
    {
        importer.SetLibrary(library.get());
        raw.open(home.Database().c_str());
    }

    std::string Song(const std::string& name) const { return home.Path("Music/" + name); }

    void Import(const PlistWriter& plist)
    {
        const std::string path = home.Path("library.xml");
        plist.Write(path);
        importer.Import(Helpers::FromUtf8(path), &progress, 7, L"ignored");
    }

    std::string Text(const std::string& sql)
    {
        CppSQLite3Query query = raw.execQuery(sql.c_str());
        if (query.eof())
            return "(no row)";
        return query.getStringField(0, "(null)");
    }

    int Count(const std::string& sql) { return std::atoi(Text(sql).c_str()); }

    std::string Names() { return Text("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT NAME FROM SONG ORDER BY ID)"); }

    // The names of a playlist's entries in play order.
    std::string Entries(const std::string& playlist)
    {
        return Text("SELECT GROUP_CONCAT(SONG_NAME, ',') FROM (SELECT SONG_NAME FROM PLAYLISTVIEW, PLAYLIST WHERE "
                    "PLAYLIST.ID = PLAYLISTVIEW.PLAYLIST_ID AND PLAYLIST.NAME = '" + playlist +
                    "' ORDER BY PLAY_INDEX)");
    }

    std::vector<PlistField> AudioTrack(const std::string& name, const std::string& file)
    {
        return {String("Name", name), String("Kind", "MPEG audio file"), String("Track Type", "File"),
                String("Location", FileUrl(Song(file)))};
    }

    std::unique_ptr<Services::Library> library;
    Services::LibrarySession session;
    Services::iTunesImporter importer;
    CountingProgress progress;
    CppSQLite3DB raw;
};

TEST_F(ITunesImporterTest, ProtectedVideoAndOtherItemsAreLeftOutAndFilesAndWebLocationsTaken)
{
    PlistWriter plist;
    auto track = [&](const std::string& name, std::vector<PlistField> extra) {
        std::vector<PlistField> fields = {String("Name", name), String("Location", FileUrl(Song(name + ".mp3")))};
        fields.insert(fields.end(), extra.begin(), extra.end());
        return fields;
    };
    plist.AddTrack(1, track("protected", {String("Track Type", "File"), Flag("Protected", true)}));
    plist.AddTrack(2, track("video", {String("Track Type", "File"), Flag("Has Video", true)}));
    plist.AddTrack(3, track("music video", {Flag("Music Video", false)}));
    plist.AddTrack(4, track("remote", {String("Track Type", "Remote")}));
    plist.AddTrack(5, track("untyped", {}));
    plist.AddTrack(6, track("file", {String("Track Type", "File")}));
    plist.AddTrack(7, {String("Name", "stream"), String("Track Type", "URL"),
                       String("Location", "http://127.0.0.1/live%20radio.mp3")});
    plist.AddTrack(8, {String("Name", "nowhere"), String("Track Type", "File")});
    plist.AddTrack(9, {String("Name", "also nowhere")});
    Import(plist);

    EXPECT_EQ("untyped,file,stream", Names());
    // A web location stays as written, escapes and all.
    EXPECT_EQ("http://127.0.0.1/live%20radio.mp3", Text("SELECT LOCATION FROM SONG WHERE NAME = 'stream'"));
    EXPECT_EQ(3, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(3, importer.GetAcceptedTrackCount());
}

TEST_F(ITunesImporterTest, TrackFieldsBecomeSongMetadata)
{
    StatusRecorder recorder(status);
    PlistWriter plist;
    plist.AddTrack(501, {String("Name", "Full & Round"), String("Artist", "The Band"),
                         String("Album", "First"), String("Genre", "Rock"), String("Kind", "MPEG audio file"),
                         Integer("Size", 4000000), Integer("Total Time", 215000), Integer("Track Number", 3),
                         Integer("Year", 1999), Date("Date Modified", "2007-03-02"),
                         Date("Date Added", "2007-03-01T12:00:00Z"), Integer("Bit Rate", 192),
                         Integer("Sample Rate", 44100), Integer("Rating", 80), String("Composer", "Someone"),
                         String("Comments", ""), Integer("Play Count", 12), String("Persistent ID", "ABC"),
                         String("Track Type", "File"), String("Location", FileUrl(Song("a bé.mp3")))});
    plist.AddTrack(502, {String("Name", "Second"), String("Genre", "ROCK"), String("Artist", "the band"),
                         String("Location", "file://localhost" + Song("dir/") + "")});
    plist.AddTrack(503, {String("Genre", "Jazz"), String("Location", "localhost" + Song("b.mp3"))});
    Import(plist);

    EXPECT_EQ(Song("a bé.mp3"), Text("SELECT LOCATION FROM SONG WHERE NAME = 'Full & Round'"));
    const std::string song = "FROM SONG WHERE ITUNES_TRACK_ID = 501";
    EXPECT_EQ("2007-03-01|2007-03-02|192|44100|80|Someone||4000000|215000|3|1999|MPEG audio file",
              Text("SELECT DATE_ADDED || '|' || DATE_MODIFIED || '|' || BIT_RATE || '|' || SAMPLE_RATE || '|' || "
                   "RATING || '|' || COMPOSER || '|' || COMMENT || '|' || SIZE || '|' || TIME || '|' || TRACK_NUMBER "
                   "|| '|' || YEAR || '|' || TYPE " + song));
    EXPECT_EQ("The Band|First|Rock", Text("SELECT ARTIST || '|' || ALBUM || '|' || GENRE FROM SONGVIEW WHERE "
                                          "NAME = 'Full & Round'"));
    EXPECT_EQ("(null)", Text("SELECT PLAY_COUNT " + song));
    // The trailing slash goes; names and artists are kept once, whatever their letter case.
    EXPECT_EQ(Song("dir"), Text("SELECT LOCATION FROM SONG WHERE NAME = 'Second'"));
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM GENRE"));
    EXPECT_EQ(1, Count("SELECT COUNT(*) FROM ARTIST"));
    // Without a name, a song is called after its file.
    EXPECT_EQ(Song("b.mp3"), Text("SELECT LOCATION FROM SONG WHERE NAME = 'b'"));
    const Strings texts = recorder.Texts();
    EXPECT_EQ((Strings{L"Importing \"Full & Round\"", L"Importing \"Second\"", L"Importing \"b\""}), texts);
}

TEST_F(ITunesImporterTest, UserPlaylistsAreBuiltInITunesOrderFromTheTracksThatCameIn)
{
    PlistWriter plist;
    plist.AddTrack(1, AudioTrack("one", "1.mp3"));
    plist.AddTrack(2, AudioTrack("two", "2.mp3"));
    plist.AddTrack(3, AudioTrack("three", "3.mp3"));
    std::vector<PlistField> locked = AudioTrack("locked", "4.mp3");
    locked.push_back(Flag("Protected", true));
    plist.AddTrack(4, locked);
    plist.AddPlaylist("Library", {Flag("Master", true), Integer("Playlist ID", 100)}, {1, 2, 3});
    plist.AddPlaylist("Party Shuffle", {Integer("Playlist ID", 101)}, {1});
    plist.AddPlaylist("Videos", {Integer("Playlist ID", 102)}, {1});
    plist.AddPlaylist("Podcasts", {Integer("Playlist ID", 103)}, {1});
    plist.AddPlaylist("Mix", {Flag("Master", false), Integer("Playlist ID", 200), String("Playlist Persistent ID", "X")},
                      {3, 4, 99, 1, 3});
    plist.AddPlaylist("Empty", {Integer("Playlist ID", 201)}, {});
    plist.AddPlaylist("No items", {Integer("Playlist ID", 202)}, {}, false);
    plist.AddPlaylist("No id", {}, {1});
    Import(plist);

    EXPECT_EQ("Mix,Empty",
              Text("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT NAME FROM PLAYLIST WHERE ID > 0 ORDER BY ID)"));
    EXPECT_EQ("three,one,three", Entries("Mix"));
    EXPECT_EQ("200", Text("SELECT ITUNES_PLAYLIST_ID FROM PLAYLIST WHERE NAME = 'Mix'"));
    EXPECT_EQ(0, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY, PLAYLIST WHERE PLAYLIST.ID = PLAYLIST_ID AND "
                       "PLAYLIST.NAME = 'Empty'"));
}

TEST_F(ITunesImporterTest, ASecondImportRewritesTheSongsAndRebuildsThePlaylists)
{
    const int ownPlaylist = library->CreatePlaylist(L"Mine");
    auto write = [&](const std::string& secondName, std::vector<long> order) {
        PlistWriter plist;
        plist.AddTrack(1, AudioTrack("one", "1.mp3"));
        plist.AddTrack(2, AudioTrack(secondName, "2.mp3"));
        plist.AddPlaylist("Mix", {Integer("Playlist ID", 200)}, order);
        return plist;
    };
    Import(write("two", {1, 2}));
    Import(write("Two, renamed", {2, 1, 2}));

    EXPECT_EQ("one,Two, renamed", Names());
    EXPECT_EQ(2, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(1, Count("SELECT COUNT(*) FROM PLAYLIST WHERE ITUNES_PLAYLIST_ID = 200"));
    EXPECT_EQ("Two, renamed,one,Two, renamed", Entries("Mix"));
    EXPECT_EQ("Mine", Text("SELECT NAME FROM PLAYLIST WHERE ID = " + std::to_string(ownPlaylist)));
}

TEST_F(ITunesImporterTest, TheViewsAreToldOnceWhenTheHundredthTrackCameIn)
{
    for (const int tracks : {99, 100, 150})
    {
        PlistWriter plist;
        for (int id = 1; id <= tracks; ++id)
            plist.AddTrack(id, AudioTrack("song " + std::to_string(id), std::to_string(id) + ".mp3"));
        std::vector<PlistField> locked = AudioTrack("locked", "locked.mp3");
        locked.push_back(Flag("Protected", true));
        plist.AddTrack(1000, locked);
        CountingProgress counting;
        const std::string path = home.Path("library.xml");
        plist.Write(path);
        importer.Import(Helpers::FromUtf8(path), &counting, -2, L"");
        EXPECT_EQ(tracks >= 100 ? 1 : 0, counting.notified) << tracks;
        EXPECT_EQ(tracks, Count("SELECT COUNT(*) FROM SONG")) << tracks;
    }
}

TEST_F(ITunesImporterTest, ACancelEndsTheImportBeforeThePlaylists)
{
    PlistWriter plist;
    for (int id = 1; id <= 5; ++id)
        plist.AddTrack(id, AudioTrack("song " + std::to_string(id), std::to_string(id) + ".mp3"));
    plist.AddPlaylist("Mix", {Integer("Playlist ID", 200)}, {1, 2});
    progress.cancelAfter = 3;
    Import(plist);
    EXPECT_EQ("song 1,song 2,song 3", Names());
    EXPECT_EQ(0, Count("SELECT COUNT(*) FROM PLAYLIST WHERE ID > 0"));
}

TEST_F(ITunesImporterTest, FilesThatAreNoLibraryImportNothing)
{
    auto tracksAt = [&](int keysBefore) {
        PlistWriter plist;
        plist.keysBeforeTracks = keysBefore;
        plist.AddTrack(1, AudioTrack("one", "1.mp3"));
        return plist.Text();
    };
    std::string notPlist = tracksAt(0);
    notPlist.replace(notPlist.find("<plist version=\"1.0\">"), 21, "<list>");
    notPlist.replace(notPlist.rfind("</plist>"), 8, "</list>");
    const std::string whole = tracksAt(6);
    struct Case
    {
        const char* label;
        std::string bytes;
        int songs;
        bool logged;
    };
    const Case cases[] = {
        {"Tracks as the 32nd key", tracksAt(31), 1, false},
        {"Tracks as the 33rd key", tracksAt(32), 0, false},
        {"root not plist", notPlist, 0, false},
        {"truncated", whole.substr(0, whole.size() / 2), 0, true},
        {"not XML", "\x89PNG\r\n\x1a\n", 0, true},
        {"empty", "", 0, true},
        {"no top dictionary", "<plist version=\"1.0\"><array/></plist>", 0, false},
        {"Tracks without value", "<plist><dict><key>Tracks</key></dict></plist>", 0, false},
        {"tracks without Playlists", tracksAt(2), 1, false},
    };
    for (const Case& test : cases)
    {
        raw.execDML("DELETE FROM SONG; DELETE FROM PLAYLIST_ENTRY;");
        const size_t logged = LoggedErrors().size();
        std::ofstream(home.Path("library.xml"), std::ios::binary | std::ios::trunc) << test.bytes;
        importer.Import(Helpers::FromUtf8(home.Path("library.xml")), &progress, -2, L"");
        EXPECT_EQ(test.songs, Count("SELECT COUNT(*) FROM SONG")) << test.label;
        EXPECT_EQ(test.logged, LoggedErrors().size() > logged) << test.label;
    }
    // A missing file is no library at all.
    importer.Import(Helpers::FromUtf8(home.Path("missing.xml")), &progress, -2, L"");
    importer.Import(Helpers::FromUtf8(home.Path("Music")), &progress, -2, L"");
}

// A byte that is not UTF-8 text, or a NUL, costs at most the track it is in:
// in a text it is read as U+FFFD, in a location the track is left out and
// the user told; in the markup itself the file cannot be read, and the user
// is told that too. An escaped byte of a location is a byte of the file's
// name, UTF-8 or not: that track is imported under the name's bytes.
TEST_F(ITunesImporterTest, BadBytesCostOnlyTheTrackTheyAreIn)
{
    PlistWriter plist;
    plist.AddTrack(1, AudioTrack("one", "1.mp3"));
    plist.AddTrack(2, AudioTrack("Caf\xE9", "2.mp3"));
    std::vector<PlistField> commented = AudioTrack("three", "3.mp3");
    commented.push_back(String("Comments", std::string("before\0after", 12)));
    plist.AddTrack(3, commented);
    plist.AddTrack(4, {String("Name", "four"), String("Track Type", "File"),
                       String("Location", "file://localhost" + Song("4\xFF.mp3"))});
    plist.AddTrack(5, AudioTrack("five", "5.mp3"));
    plist.AddTrack(6, AudioTrack("six", "6\xFF.mp3"));
    plist.AddPlaylist("Mix", {Integer("Playlist ID", 200)}, {1, 4, 5});
    Import(plist);

    EXPECT_EQ("one,Caf\xEF\xBF\xBD,three,five,six", Names());
    EXPECT_GT(library->FindSongId(sonvia::PathText(Song("6\xFF.mp3")), false), 0) << "under the name's own bytes";
    EXPECT_EQ("before\xEF\xBF\xBD" "after", Text("SELECT COMMENT FROM SONG WHERE NAME = 'three'"));
    EXPECT_EQ("one,five", Entries("Mix"));
    EXPECT_EQ((Strings{L"1 track of the iTunes library could not be imported: the file names its location with bytes "
                       L"that are not text."}),
              importer.TakeLeftOutNotes());
    EXPECT_TRUE(importer.TakeLeftOutNotes().empty()) << "told once";
    // What the file leaves out is a warning in the log.
    const Strings warned = LoggedWarnings();
    ASSERT_EQ(1u, warned.size());
    EXPECT_EQ(0u, warned[0].find(L"iTunes import: a track was left out: its location ")) << Helpers::ToUtf8(warned[0]);

    std::string broken = plist.Text();
    broken.replace(broken.find("<dict>"), 6, std::string("<di\0ct>", 7));
    std::ofstream(home.Path("broken.xml"), std::ios::binary) << broken;
    importer.Import(Helpers::FromUtf8(home.Path("broken.xml")), &progress, -2, L"");
    const Strings notes = importer.TakeLeftOutNotes();
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ(0u, notes[0].find(L"The iTunes library was not imported: ")) << Helpers::ToUtf8(notes[0]);
}

// Through the import manager: "itunes" finds the library under the Music
// folder the options load derives, and runs before the folders.
TEST_F(ITunesImporterTest, ARescanImportsTheLibraryUnderTheMusicFolder)
{
    PlistWriter plist;
    plist.AddTrack(1, AudioTrack("one", "1.mp3"));
    plist.AddPlaylist("Mix", {Integer("Playlist ID", 200)}, {1});
    const std::string folder = home.Path("home/Music/iTunes");
    std::filesystem::create_directories(folder);
    plist.Write(folder + "/iTunes Music Library.xml");

    MakeManager();
    Services::iTunesImporter workerImporter(&status);
    manager->RegisterImporter(&workerImporter);
    options.GetSection(L"import")->Set(L"iTunesImport", L"true");
    options.FireChanged(0);
    EventCounter done(manager->ImportDone);
    EventCounter progressed(manager->ImportProgress);
    manager->StartImport(false);
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ("one", Names());
    EXPECT_EQ("one", Entries("Mix"));
    EXPECT_EQ(0, progressed.Count());
    manager->Close();
}

} // namespace
} // namespace Sonvia::Testing
