/*
 * Writes SQLite library files in older layouts, lets the library open and upgrade them, and
 * compares the tables, rows and version that result with what each start version should give.
 * BuildOld and BuildRecent fill the file at databasePath through a connection of their own; Open()
 * or Initialize() then upgrades it, and the Text, Int and Raw helpers look at the outcome through
 * SQL. The helper connection must be closed before the file is handed to the library or replaced.
 * The copy beside it, named with ".backup", is opened as a database too, to show that it still
 * holds the state from before.
 */
#include "LibraryFixture.h"
#include "LibrarySchema.h"

#include <fstream>
#include <sys/stat.h>

namespace
{

using namespace Sonvia::Services;

// Older layouts, as the upgrade steps imply them: 1.9 lacks the REFERRER
// table, SONG.REFERRER_ID, SONG.TRACK_NUMBER and SKIN.REFERRER_ID and keeps
// the whole library as playlist 1; 1.8 also lacks SONG.PROTECTED.
const char* const OldSong9 =
    "CREATE TABLE SONG ( ID INTEGER PRIMARY KEY, ARTIST_ID INTEGER NULL, ALBUM_ID INTEGER NULL, BPM INTEGER NULL, "
    "BIT_RATE INTEGER NULL, CHANNELS INTEGER DEFAULT '2' NOT NULL, COMMENT VARCHAR(255) NULL, COMPOSER VARCHAR(255) "
    "NULL, DATE_ADDED VARCHAR(255) NULL, DATE_MODIFIED VARCHAR(255) NULL, DESCRIPTION VARCHAR(255) NULL, DISC_NUMBER "
    "VARCHAR(255) NULL, GENRE_ID INTEGER NULL, LAST_PLAYED VARCHAR(255) NULL, LOCATION VARCHAR(255) UNIQUE NOT NULL, "
    "NAME VARCHAR(255) NOT NULL, PLAY_COUNT INTEGER NULL, PROTECTED INTEGER DEFAULT '0', RATING INTEGER NULL, "
    "SAMPLE_RATE INTEGER NULL, SIZE INTEGER NULL, TIME INTEGER NULL, TYPE VARCHAR(255) NULL, YEAR INTEGER NULL, "
    "ITUNES_TRACK_ID INTEGER NULL);";
const char* const OldSong8 =
    "CREATE TABLE SONG ( ID INTEGER PRIMARY KEY, ARTIST_ID INTEGER NULL, ALBUM_ID INTEGER NULL, BPM INTEGER NULL, "
    "BIT_RATE INTEGER NULL, CHANNELS INTEGER DEFAULT '2' NOT NULL, COMMENT VARCHAR(255) NULL, COMPOSER VARCHAR(255) "
    "NULL, DATE_ADDED VARCHAR(255) NULL, DATE_MODIFIED VARCHAR(255) NULL, DESCRIPTION VARCHAR(255) NULL, DISC_NUMBER "
    "VARCHAR(255) NULL, GENRE_ID INTEGER NULL, LAST_PLAYED VARCHAR(255) NULL, LOCATION VARCHAR(255) UNIQUE NOT NULL, "
    "NAME VARCHAR(255) NOT NULL, PLAY_COUNT INTEGER NULL, RATING INTEGER NULL, SAMPLE_RATE INTEGER NULL, SIZE INTEGER "
    "NULL, TIME INTEGER NULL, TYPE VARCHAR(255) NULL, YEAR INTEGER NULL, ITUNES_TRACK_ID INTEGER NULL);";
// Ends with THUMBNAIL; the 1.9 case expects REFERRER_ID as the last skin column after the upgrade.
const char* const OldSkin =
    "CREATE TABLE SKIN ( ID INTEGER PRIMARY KEY, NAME VARCHAR(255) NOT NULL, LOCATION VARCHAR(255) UNIQUE NOT NULL, "
    "UUID VARCHAR(255) NOT NULL, SHARED INTEGER, LIVE INTEGER, DESCRIPTION VARCHAR(255) NULL, AUTHOR VARCHAR(255) "
    "NULL, ORIGINALUUID VARCHAR(255) NULL, THUMBNAIL BLOB NULL);";
// Both builders create ALBUM this way. The 1.11 and 1.12 cases then expect the table's stored
// statement to equal LibrarySchema::CreateAlbum, with the rows and their ids unchanged.
const char* const OldAlbum = "CREATE TABLE ALBUM ( ID INTEGER PRIMARY KEY, NAME VARCHAR(100) UNIQUE NOT NULL);";

// True for whatever stat can reach, folders included; each stat error counts as absent.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The builders create tables without dropping old ones, so databasePath must not hold a library
// yet when one of them runs.
class LibraryUpgradeTest : public LibraryFixture
{
protected:
    // Writes a 1.8 or 1.9 file. Just the SONG table depends on the argument, and a value other
    // than 8 gets the 1.9 layout, but the VERSION row takes the number as given.
    void BuildOld(int minor)
    {
        CppSQLite3DB db;
        db.open(databasePath.c_str());
        db.execDML(LibrarySchema::CreateVersion);
        db.execDML(OldAlbum);
        db.execDML(LibrarySchema::CreateArtist);
        db.execDML(LibrarySchema::CreateGenre);
        db.execDML(minor == 8 ? OldSong8 : OldSong9);
        db.execDML(OldSkin);
        db.execDML(LibrarySchema::CreatePlaylist);
        db.execDML(LibrarySchema::CreatePlaylistEntry);
        db.execDML("CREATE VIEW SONGVIEW AS SELECT ID, NAME FROM SONG");
        db.execDML("CREATE VIEW PLAYLISTVIEW AS SELECT * FROM PLAYLIST_ENTRY");
        db.execDML(("INSERT INTO VERSION (MAJOR, MINOR) VALUES (1, " + std::to_string(minor) + ")").c_str());
        // Ids follow the order of insertion: song 'a' is 1 and points to album 2, song 'b' is 2
        // and has no album. Playlist 1 holds both songs, 5 holds song 2 and 6 holds song 1, so
        // that each list can be told from the others after its id has changed.
        db.execDML("INSERT INTO ALBUM (NAME) VALUES ('First'); INSERT INTO ALBUM (NAME) VALUES ('Second');"
                   "INSERT INTO SONG (LOCATION, NAME, ALBUM_ID) VALUES ('/m/a.mp3', 'a', 2);"
                   "INSERT INTO SONG (LOCATION, NAME) VALUES ('/m/b.mp3', 'b');"
                   "INSERT INTO PLAYLIST (ID, NAME) VALUES (1, 'Library');"
                   "INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Streaming Echoverses');"
                   "INSERT INTO PLAYLIST (ID, NAME) VALUES (6, 'Mine');"
                   "INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (1, 1, 0, 0);"
                   "INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (1, 2, 0, 1);"
                   "INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (5, 2, 0, 0);"
                   "INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (6, 1, 0, 0);");
    }

    // 1.11 and later share today's tables; they differ in the rows.
    void BuildRecent(int minor)
    {
        CppSQLite3DB db;
        db.open(databasePath.c_str());
        for (const char* statement : LibrarySchema::CreateStatements)
        {
            // This compares pointers, not text: the old ALBUM statement is swapped in where the
            // list holds the CreateAlbum pointer itself.
            db.execDML(statement == LibrarySchema::CreateAlbum ? OldAlbum : statement);
        }
        db.execDML(("INSERT INTO VERSION (MAJOR, MINOR) VALUES (1, " + std::to_string(minor) + ")").c_str());
        // The built-in playlists already have their negative ids here. Song 'a' leaves REFERRER_ID
        // to the column's default while 'b' sets it to NULL, which separates the versions: the
        // 1.11 case expects the NULL turned into 0, the 1.12 case expects it kept.
        db.execDML("INSERT INTO PLAYLIST (ID, NAME) VALUES (-2, 'Library');"
                   "INSERT INTO PLAYLIST (ID, NAME) VALUES (-3, 'Web Playlist');"
                   "INSERT INTO PLAYLIST (ID, NAME) VALUES (-4, 'Streaming Echoverses');"
                   "INSERT INTO ALBUM (NAME) VALUES ('First'); INSERT INTO ALBUM (NAME) VALUES ('Second');"
                   "INSERT INTO SONG (LOCATION, NAME, ALBUM_ID) VALUES ('/m/a.mp3', 'a', 2);"
                   "INSERT INTO SONG (LOCATION, NAME, REFERRER_ID) VALUES ('/m/b.mp3', 'b', NULL);");
    }

    // One "id name" pair per playlist, joined by '|' in the order of the subquery, so negative ids
    // come first and -4 precedes -2.
    std::string Playlists() { return Text("SELECT GROUP_CONCAT(ID || ' ' || NAME, '|') FROM (SELECT * FROM PLAYLIST ORDER BY ID)"); }
    // The song ids of one playlist in play order, such as "1,2".
    std::string Entries(int playlist)
    {
        return Text("SELECT GROUP_CONCAT(SONG_ID, ',') FROM (SELECT SONG_ID FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = " +
                    std::to_string(playlist) + " ORDER BY PLAY_INDEX)");
    }
};

// Runs one upgrade per start version. Each round builds a new file, opens it, checks the version
// row, runs the case's own checks and finally reads the version in the backup.
TEST_F(LibraryUpgradeTest, EachOlderVersionTakesItsSteps)
{
    struct Case
    {
        // Written to the VERSION row at the start and expected again in the backup at the end.
        int minor;
        // Picks the builder: true for BuildOld, false for BuildRecent.
        bool old;
        // Runs while the upgraded library is still open, so it can use the library's own methods
        // as well as SQL.
        std::function<void(Library&)> check;
    };
    const Case cases[] = {
        {9, true,
         [&](Library& library) {
             // Playlist 1 has become -2 and 5 has become -4, -3 is new, and 6, which is not built
             // in, keeps its id. The entries must have moved along with their playlists, as the
             // next three checks show.
             EXPECT_EQ("-4 Streaming Echoverses|-3 Web Playlist|-2 Library|6 Mine", Playlists());
             EXPECT_EQ("1,2", Entries(-2));
             EXPECT_EQ("2", Entries(-4));
             EXPECT_EQ("1", Entries(6));
             // The new REFERRER table starts with row 0, and both old songs refer to it.
             EXPECT_EQ("0 Unknown", Text("SELECT ID || ' ' || LOCATION FROM REFERRER"));
             EXPECT_EQ("0,0", Text("SELECT GROUP_CONCAT(REFERRER_ID, ',') FROM SONG"));
             EXPECT_EQ("0,0", Text("SELECT GROUP_CONCAT(PROTECTED, ',') FROM SONG"));
             EXPECT_EQ("1 First|2 Second", Text("SELECT GROUP_CONCAT(ID || ' ' || NAME, '|') FROM ALBUM"));
             const auto& songColumns = library.GetSongColumns();
             // The 25 columns of the 1.9 table plus REFERRER_ID and TRACK_NUMBER, both added at
             // the end. Code that reads songs by position depends on this order.
             ASSERT_EQ(27u, songColumns.size());
             EXPECT_EQ(L"ITUNES_TRACK_ID", songColumns[24]);
             EXPECT_EQ(L"REFERRER_ID", songColumns[25]);
             EXPECT_EQ(L"TRACK_NUMBER", songColumns[26]);
             EXPECT_EQ(L"REFERRER_ID", library.GetSkinColumns().back());
             EXPECT_EQ(36u, library.GetPlaylistViewColumns().size());
             LibrarySession session(library);
             Sonvia::API::MetaMap record;
             // Reads through the joins: album id 2 has to give 'Second' and referrer 0 'Unknown'.
             ASSERT_TRUE(library.GetSongMetadata(L"/m/a.mp3", record));
             EXPECT_EQ(std::wstring(L"Second"), record[Sonvia::API::ALBUM]);
             EXPECT_EQ(std::wstring(L"Unknown"), record[Sonvia::API::REFERRER]);
             EXPECT_EQ(std::wstring(L"Unknown"), library.GetReferrerLocation(0));
         }},
        {8, true,
         [&](Library& library) {
             const auto& songColumns = library.GetSongColumns();
             // Again 27, but made of 24 old columns and three added ones, with PROTECTED first
             // among them.
             ASSERT_EQ(27u, songColumns.size());
             EXPECT_EQ(L"PROTECTED", songColumns[24]);
             EXPECT_EQ(L"REFERRER_ID", songColumns[25]);
             EXPECT_EQ(L"TRACK_NUMBER", songColumns[26]);
             EXPECT_EQ("0,0", Text("SELECT GROUP_CONCAT(PROTECTED, ',') FROM SONG"));
             EXPECT_EQ("1,2", Entries(-2));
         }},
        {11, false,
         [&](Library&) {
             EXPECT_EQ("0 Unknown", Text("SELECT ID || ' ' || LOCATION FROM REFERRER"));
             EXPECT_EQ("0,0", Text("SELECT GROUP_CONCAT(REFERRER_ID, ',') FROM SONG"));
             // SQLite stores the statement without its closing semicolon, so one is put back
             // before the comparison.
             EXPECT_EQ(LibrarySchema::CreateAlbum, Text("SELECT sql FROM sqlite_master WHERE name = 'ALBUM'") + ";");
             EXPECT_EQ("1 First|2 Second", Text("SELECT GROUP_CONCAT(ID || ' ' || NAME, '|') FROM ALBUM"));
         }},
        {12, false,
         [&](Library& library) {
             // From 1.12 on, the referrer step no longer runs: no row 0 is added, the NULL stays,
             // and the location of referrer 0 is an empty string.
             EXPECT_EQ(0, Int("SELECT COUNT(*) FROM REFERRER"));
             EXPECT_EQ("(null)", Text("SELECT REFERRER_ID FROM SONG WHERE NAME = 'b'"));
             EXPECT_EQ(LibrarySchema::CreateAlbum, Text("SELECT sql FROM sqlite_master WHERE name = 'ALBUM'") + ";");
             EXPECT_EQ("1 First|2 Second", Text("SELECT GROUP_CONCAT(ID || ' ' || NAME, '|') FROM ALBUM"));
             EXPECT_EQ(std::wstring(L""), library.GetReferrerLocation(0));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("1." + std::to_string(c.minor));
        // The helper connection may still be on the previous round's file. Left open, it would go
        // on reading that deleted file instead of the new one.
        raw.close();
        std::remove(databasePath.c_str());
        // A backup left by the previous round must not be taken for the one this round makes.
        std::remove((databasePath + ".backup").c_str());
        if (c.old)
            BuildOld(c.minor);
        else
            BuildRecent(c.minor);

        auto library = Open();
        EXPECT_EQ("1/15", Text("SELECT MAJOR || '/' || MINOR FROM VERSION"));
        c.check(*library);

        // SQLite creates a missing file on opening, so a backup that was not made shows up as a
        // failing query on VERSION, not as a failing open.
        CppSQLite3DB backup;
        backup.open((databasePath + ".backup").c_str());
        CppSQLite3Query version = backup.execQuery("SELECT MINOR FROM VERSION");
        EXPECT_EQ(c.minor, version.getIntField(0));
    }
}

// A 1.6 file is not converted: the library starts again with the built-in playlists and no songs,
// and the old table lives on in the backup alone.
TEST_F(LibraryUpgradeTest, AVeryOldFileIsKeptAsBackupAndReplaced)
{
    {
        // The block ends this connection before the library opens the same file.
        CppSQLite3DB db;
        db.open(databasePath.c_str());
        db.execDML("CREATE TABLE VERSION ( ID INTEGER PRIMARY KEY, MAJOR INTEGER, MINOR INTEGER);"
                   "INSERT INTO VERSION (MAJOR, MINOR) VALUES (1, 6);"
                   "CREATE TABLE TRACKS (PATH TEXT); INSERT INTO TRACKS VALUES ('/m/old.mp3');");
    }
    auto library = Open();
    EXPECT_EQ("-4 Streaming Echoverses|-3 Web Playlist|-2 Library", Playlists());
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'TRACKS'"));

    CppSQLite3DB backup;
    backup.open((databasePath + ".backup").c_str());
    CppSQLite3Query old = backup.execQuery("SELECT PATH FROM TRACKS");
    ASSERT_FALSE(old.eof());
    EXPECT_STREQ("/m/old.mp3", old.getStringField(0));
}

// A file of an earlier build, which told songs apart in any letter case: its
// songs are found as before through its case-folding index on SONG.LOCATION,
// a web address's host in any case too, and a file whose name differs from
// one of them only in letter case becomes a song of its own.
TEST_F(LibraryUpgradeTest, AnEarlierFileKeepsFindingItsSongsThroughItsIndex)
{
    // The file already carries the current version number, so what is tested is the lookup in an
    // up-to-date file that has the extra index.
    BuildRecent(LibrarySchema::VersionMinor);
    // 'live' becomes song 3, after the two songs of BuildRecent, and song 1 is put into the
    // library playlist for the last check of this test.
    Raw().execDML("CREATE INDEX SONG_LOCATION_NOCASE ON SONG (LOCATION COLLATE NOCASE);"
                  "INSERT INTO SONG (LOCATION, NAME, REFERRER_ID) VALUES ('http://Radio.Example/Live', 'live', 0);"
                  "INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (-2, 1, 0, 0);");
    raw.close();
    auto library = Open();
    LibrarySession session(*library);
    std::vector<std::string> lookups;
    // The callback writes to a local vector that is destroyed before the library, so tracing has
    // to be switched off before the test ends. Doing it right after the lookups also keeps the
    // statements of AddSong out of the list.
    library->TraceStatements([&](const std::string& sql) { lookups.push_back(sql); });
    EXPECT_EQ(1, library->FindSongId(L"/m/a.mp3", true));
    // Scheme and host differ in case from the stored address, the path does not, so song 3 is
    // found.
    EXPECT_EQ(3, library->FindSongId(L"HTTP://radio.example/Live", true));
    // The case-folding index leads to '/m/a.mp3', but a file path has to match exactly, so this is
    // no hit.
    EXPECT_EQ(-1, library->FindSongId(L"/m/A.mp3", true));
    library->TraceStatements(nullptr);
    // One statement per lookup, the miss included.
    ASSERT_EQ(3u, lookups.size());
    for (const std::string& lookup : lookups)
    {
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail. The rows are joined because the
        // index may be named in a later one.
        std::string plan;
        for (CppSQLite3Query query = Raw().execQuery(("EXPLAIN QUERY PLAN " + lookup).c_str()); !query.eof();
             query.nextRow())
            plan += query.getStringField(3, "");
        EXPECT_NE(std::string::npos, plan.find("INDEX SONG_LOCATION_NOCASE")) << lookup << ": " << plan;
    }

    Sonvia::API::MetaMap record;
    record[Sonvia::API::NAME] = L"A";
    // Gets id 4, the next after song 3, and is appended to the library playlist behind song 1,
    // hence "1,4" below.
    const int added = library->AddSong(L"/m/A.mp3", record, true);
    EXPECT_EQ(4, added);
    EXPECT_EQ(1, library->FindSongId(L"/m/a.mp3", true));
    EXPECT_EQ(added, library->FindSongId(L"/m/A.mp3", true));
    EXPECT_EQ("1,4", Entries(-2));
}

// An upgrade step that fails must undo its own changes and leave the version number alone, so that
// the next start finds the same 1.9 file and can try again.
TEST_F(LibraryUpgradeTest, AFailedStepLeavesTheVersionForTheNextStart)
{
    BuildOld(9);
    // A layout the steps do not expect: SKIN is missing.
    Raw().execDML("DROP TABLE SKIN");
    raw.close();
    // Built by hand because Initialize() is expected to throw here.
    Library library(Sonvia::Services::LibraryText::FromUtf8(databasePath), Services());
    try
    {
        library.Initialize();
        ADD_FAILURE() << "the step ran";
    }
    catch (const Sonvia::Exception& error)
    {
        // Searches for a part of the message, up to "no such table"; the name of the table behind
        // it is left open.
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"The media library " +
                                                               Sonvia::Services::LibraryText::FromUtf8(databasePath) +
                                                               L" cannot be opened: SQLITE_ERROR[1]: no such table"))
            << Sonvia::Services::LibraryText::ToUtf8(error.GetMessage());
    }
    library.Close();
    EXPECT_EQ("1/9", Text("SELECT MAJOR || '/' || MINOR FROM VERSION"));
    // Step A was rolled back as a whole.
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'REFERRER'"));
    // The two views made by BuildOld are still there after the rollback.
    EXPECT_EQ(2, Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'"));
    // The backup is made before the steps change anything, so it exists even though the upgrade
    // failed.
    EXPECT_TRUE(Exists(databasePath + ".backup"));
}

} // namespace
