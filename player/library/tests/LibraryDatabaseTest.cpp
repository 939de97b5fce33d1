/*
 * Checks what opening a library makes of the file it finds: missing, current, older, newer,
 * damaged, locked or impossible to open. A typical test has MakeLibraryBytes write a valid file
 * with one song, spoils it through the fixture's raw connection or byte by byte, opens it again
 * and compares the result with what should have become of it. The outcome is read from the
 * database, from files beside it such as ".bad" and ".backup", and from the fixture's lists of
 * logged errors and messages to the user. Where the file is replaced or read as bytes, the raw
 * connection is closed first, because it would otherwise keep working on the old file. The last
 * tests leave the file itself and check text cleaning, change marks and closing.
 */
#include "LibraryFixture.h"
#include "LibrarySchema.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <linux/fs.h>
#include <random>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace Sonvia::Services;

// Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, as the
// iterators then meet the end at once.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream is flushed and closed as the function returns, so a
// library opened next finds all the bytes.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// True for a folder or any other kind of entry too, not for regular files alone.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Random bytes (the same on every run) over one whole page of the file.
void DamagePage(const std::string& path, int pageSize, int page)
{
    std::mt19937 random(static_cast<unsigned>(page));
    std::string bytes(static_cast<size_t>(pageSize), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    // Opening for reading as well as writing keeps the rest of the file; with out alone the stream
    // would empty it first.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1: with pages of 4096 bytes, page 3 starts at byte 8192.
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The page a table's or index's tree is rooted in, or the last child of that
// root when it has children (a leaf the first page of the tree never shows).
int TreePage(const std::string& bytes, int pageSize, int root, bool child)
{
    if (!child)
        return root;
    // Page 1 starts with SQLite's 100-byte file header, so its tree header comes after that; on
    // other pages it is at the very start. Root 4 with pages of 4096 bytes gives 12288.
    const size_t header = static_cast<size_t>(root - 1) * static_cast<size_t>(pageSize) + (root == 1 ? 100 : 0);
    const unsigned char kind = static_cast<unsigned char>(bytes.at(header));
    // These are SQLite's marks for inner pages of a table and of an index. A leaf has no child to
    // give, and the -1 then fails the caller's check of the page number.
    if (kind != 0x05 && kind != 0x02)
        return -1;
    int page = 0;
    // Bytes 8 to 11 of an inner page's header hold its rightmost child, highest byte first: 00 00
    // 01 2C gives 300. The cast to unsigned char keeps bytes above 7F from turning negative and
    // spoiling the sum.
    for (size_t at = header + 8; at < header + 12; ++at)
        page = (page << 8) | static_cast<unsigned char>(bytes[at]);
    return page;
}

class LibraryDatabaseTest : public LibraryFixture
{
protected:
    // A library file as this version writes it, with one song.
    std::string MakeLibraryBytes()
    {
        {
            // The inner block ends the session first and the library after it, both before the
            // file is read below.
            auto library = Open();
            LibrarySession session(*library);
            Sonvia::API::MetaMap record;
            record[Sonvia::API::NAME] = L"kept";
            library->AddSong(L"/music/kept.mp3", record, true);
        }
        return ReadFile(databasePath);
    }

    // The files under test mostly began with songs in them, so a count of zero shows that the
    // library was made anew and not repaired. The three playlists are the built-in ones.
    void ExpectNewLibrary()
    {
        EXPECT_EQ(3, Int("SELECT COUNT(*) FROM PLAYLIST"));
        EXPECT_EQ(0, Int("SELECT COUNT(*) FROM SONG"));
        EXPECT_EQ("1/15", Text("SELECT MAJOR || '/' || MINOR FROM VERSION"));
    }
};

TEST_F(LibraryDatabaseTest, AMissingFileBecomesANewLibrary)
{
    auto library = Open();

    // Rowid order is the order of creation in a fresh file, which lets the stored texts be
    // compared with CreateStatements index by index.
    CppSQLite3Query query = Raw().execQuery("SELECT sql FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY rowid");
    std::vector<std::string> stored;
    for (; !query.eof(); query.nextRow())
        stored.push_back(query.getStringField(0));
    ASSERT_EQ(11u, stored.size());
    for (size_t index = 0; index < stored.size(); ++index)
    {
        // SQLite keeps the text up to its last token.
        std::string expected = LibrarySchema::CreateStatements[index];
        while (expected.back() == ';' || expected.back() == ' ')
            expected.pop_back();
        EXPECT_EQ(expected, stored[index]);
    }
    // The loop above compares with LibrarySchema itself, so a changed constant could pass it.
    // These literals hold the start of the views' text in place, double space included.
    EXPECT_EQ(0u, stored[9].find("CREATE VIEW SONGVIEW AS  SELECT SONG.ID AS ID,"));
    EXPECT_EQ(0u, stored[10].find("CREATE VIEW PLAYLISTVIEW AS  SELECT PLAYLIST_ENTRY.ID AS ID,"));
    const std::string songView = LibrarySchema::CreateSongView;
    const std::string playlistView = LibrarySchema::CreatePlaylistView;
    // SQLite drops the trailing space from what it stores, so the ends are checked on the
    // constants. "REFERRER.ID " is 12 characters long and "PLAYLIST_ENTRY.SONG_ID " is 23.
    EXPECT_EQ("REFERRER.ID ", songView.substr(songView.size() - 12));
    EXPECT_EQ("PLAYLIST_ENTRY.SONG_ID ", playlistView.substr(playlistView.size() - 23));

    // The inner SELECT sorts the rows before GROUP_CONCAT joins them.
    EXPECT_EQ("-4 Streaming Echoverses|-3 Web Playlist|-2 Library",
              Text("SELECT GROUP_CONCAT(ID || ' ' || NAME, '|') FROM (SELECT * FROM PLAYLIST ORDER BY ID)"));
    EXPECT_EQ("1|1|15", Text("SELECT COUNT(*) || '|' || MAJOR || '|' || MINOR FROM VERSION"));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM REFERRER"));
    EXPECT_FALSE(Exists(databasePath + ".backup"));

    ASSERT_EQ(27u, library->GetSongColumns().size());
    EXPECT_EQ(L"ID", library->GetSongColumns().front());
    EXPECT_EQ(L"TRACK_NUMBER", library->GetSongColumns().back());
    ASSERT_EQ(11u, library->GetSkinColumns().size());
    EXPECT_EQ(L"REFERRER_ID", library->GetSkinColumns().back());
    EXPECT_EQ("Library Manager", std::string(library->GetName()));
}

TEST_F(LibraryDatabaseTest, ACurrentFileIsKeptAndItsVersionRewritten)
{
    MakeLibraryBytes();
    // A higher minor number under the same major one is still accepted: the song stays, the
    // version goes back to 15, and there is neither a backup nor a logged error.
    Raw().execDML("UPDATE VERSION SET MINOR = 16");
    auto library = Open();
    EXPECT_EQ("kept", Text("SELECT NAME FROM SONG"));
    EXPECT_EQ("1/15", Text("SELECT MAJOR || '/' || MINOR FROM VERSION"));
    EXPECT_FALSE(Exists(databasePath + ".backup"));
    EXPECT_TRUE(logged.empty());
}

// Emptying a playlist asks, for each of its songs, which playlists hold it:
// without an index each question reads every entry of the library.
TEST_F(LibraryDatabaseTest, AFileWrittenWithoutTheIndexesGetsThemAndASongsEntriesAreFoundThroughOne)
{
    MakeLibraryBytes();
    for (const char* index : {"PLAYLIST_ENTRY_SONG", "PLAYLIST_ENTRY_PLAY_INDEX", "SONG_LOCATION_NOCASE"})
        Raw().execDML((std::string("DROP INDEX ") + index).c_str());
    // Together with the dropped indexes this gives a file one minor version behind. Opening must
    // add the indexes and raise the number without losing the song.
    Raw().execDML("UPDATE VERSION SET MINOR = 14");
    auto library = Open();
    EXPECT_EQ("kept", Text("SELECT NAME FROM SONG"));
    EXPECT_EQ("1/15", Text("SELECT MAJOR || '/' || MINOR FROM VERSION"));
    EXPECT_EQ(3, Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                     "('PLAYLIST_ENTRY_SONG', 'PLAYLIST_ENTRY_PLAY_INDEX', 'SONG_LOCATION_NOCASE')"));
    // EXPLAIN QUERY PLAN only describes a statement, so the two DELETEs remove nothing here.
    for (const char* lookup : {"SELECT DISTINCT PLAYLIST_ID FROM PLAYLIST_ENTRY WHERE SONG_ID = '1'",
                               "DELETE FROM PLAYLIST_ENTRY WHERE SONG_ID = '1'",
                               "DELETE FROM PLAYLIST_ENTRY WHERE SONG_ID = '1' AND PLAYLIST_ID NOT IN('-3')"})
    {
        std::string plan;
        CppSQLite3Query query = Raw().execQuery((std::string("EXPLAIN QUERY PLAN ") + lookup).c_str());
        // Column 3 of each plan row holds the readable description, which names the index used.
        for (; !query.eof(); query.nextRow())
            plan += query.getStringField(3, "");
        EXPECT_NE(std::string::npos, plan.find("INDEX PLAYLIST_ENTRY_SONG")) << lookup << ": " << plan;
    }
}

TEST_F(LibraryDatabaseTest, AFileThatCannotBeReadIsKeptAsideAndANewLibraryMade)
{
    const std::string valid = MakeLibraryBytes();
    struct Case
    {
        const char* what;
        // Puts the bad file at databasePath, where the loop has just removed the previous one.
        std::function<void()> make;
    };
    // SQLite takes a file of no bytes for an empty database, so that case fails for want of
    // tables, not in SQLite. The truncated file keeps just the 100-byte file header. The last two
    // are sound SQLite files that have no version to read.
    const Case cases[] = {
        {"empty file", [&] { WriteFile(databasePath, ""); }},
        {"random bytes", [&] { WriteFile(databasePath, std::string(5000, '\x5a') + "not a database"); }},
        {"truncated", [&] { WriteFile(databasePath, valid.substr(0, 100)); }},
        {"no version table",
         [&] {
             CppSQLite3DB other;
             other.open(databasePath.c_str());
             other.execDML("CREATE TABLE SONG (ID INTEGER PRIMARY KEY, NAME TEXT);");
         }},
        {"version table without a row",
         [&] {
             CppSQLite3DB other;
             other.open(databasePath.c_str());
             other.execDML(LibrarySchema::CreateVersion);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Closed before the file is deleted: on Linux an open connection would go on reading the
        // deleted file, and Raw() would hand out that same connection for the checks below.
        raw.close();
        std::remove(databasePath.c_str());
        // With an older ".bad" still there, this round's file would go to a numbered name and the
        // comparison below would read the wrong one.
        std::remove((databasePath + ".bad").c_str());
        logged.clear();
        c.make();
        // Taken before opening, as the file set aside must hold these same bytes.
        const std::string before = ReadFile(databasePath);

        auto library = Open();
        ExpectNewLibrary();
        EXPECT_EQ(before, ReadFile(databasePath + ".bad"));
        ASSERT_EQ(1u, logged.size());
        EXPECT_NE(std::wstring::npos, logged[0].find(L"SONVIA.db.bad"));
        ASSERT_EQ(1u, told.size());
        EXPECT_NE(std::wstring::npos, told[0].find(L"SONVIA.db.bad"));
        EXPECT_FALSE(Exists(databasePath + ".backup"));
        told.clear();
    }

    // A second bad file does not replace the first one kept aside.
    raw.close();
    // The last round's ".bad" is still in place, since the loop removes it only at the start of a
    // round. This file therefore has to take the next free name, ".bad.1".
    WriteFile(databasePath, "garbage");
    Open();
    EXPECT_EQ("garbage", ReadFile(databasePath + ".bad.1"));
}

TEST_F(LibraryDatabaseTest, ALibraryDamagedBeyondItsVersionIsKeptAsideAndANewLibraryMade)
{
    // Enough songs for the song table and its index to need more than one page.
    {
        auto library = Open();
        LibrarySession session(*library);
        for (int number = 0; number < 400; ++number)
        {
            Sonvia::API::MetaMap record;
            record[Sonvia::API::NAME] = L"song " + std::to_wstring(number);
            library->AddSong(L"/music/an artist of some name/an album of some name/song " + std::to_wstring(number) +
                                 L".mp3",
                             record, true);
        }
    }
    const int pageSize = Int("PRAGMA page_size");
    // The lambda ends the query before raw is closed below. Views have a root page of 0, so the
    // condition leaves them out.
    const std::map<std::string, int> roots = [&] {
        std::map<std::string, int> found;
        CppSQLite3Query query = Raw().execQuery("SELECT name, rootpage FROM sqlite_master WHERE rootpage > 0");
        for (; !query.eof(); query.nextRow())
            found[query.getStringField(0)] = query.getIntField(1);
        return found;
    }();
    raw.close();
    const std::string valid = ReadFile(databasePath);

    struct Case
    {
        const char* what;
        // The name as sqlite_master has it. "sqlite_autoindex_SONG_1" is one SQLite itself gives
        // to the index behind a UNIQUE or PRIMARY KEY constraint.
        const char* tree;
        // True damages the last page under the root instead of the root, which a look at the first
        // page of the tree alone would miss.
        bool child;
    };
    const Case cases[] = {
        {"the song table's first page", "SONG", false},
        {"a page deep in the song table", "SONG", true},
        {"the playlist entries", "PLAYLIST_ENTRY", true},
        {"the index of song locations", "sqlite_autoindex_SONG_1", false},
        {"the Echoverse table", "SKIN", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Ends the test with a clear failure when the name is unknown, where roots.at below would
        // throw.
        ASSERT_EQ(1u, roots.count(c.tree));
        const int page = TreePage(valid, pageSize, roots.at(c.tree), c.child);
        // Catches the -1 of a tree that is a single leaf as well, for which there would be no
        // deeper page to damage.
        ASSERT_GT(page, 2) << "the case damages a page after the version table's";
        std::remove((databasePath + ".bad").c_str());
        // Each round starts from the valid bytes again, so only one page is damaged at a time.
        WriteFile(databasePath, valid);
        DamagePage(databasePath, pageSize, page);
        const std::string damaged = ReadFile(databasePath);
        logged.clear();
        told.clear();

        auto library = Open();
        ExpectNewLibrary();
        // Compared inside EXPECT_TRUE, a mismatch prints the short note and not two whole binary
        // files.
        EXPECT_TRUE(damaged == ReadFile(databasePath + ".bad")) << "the damaged file is kept whole";
        ASSERT_EQ(1u, logged.size());
        EXPECT_NE(std::wstring::npos, logged[0].find(L"SONVIA.db.bad"));
        ASSERT_EQ(1u, told.size());
        EXPECT_NE(std::wstring::npos, told[0].find(LibraryText::FromUtf8(databasePath + ".bad"))) << "where it went";
        EXPECT_FALSE(Exists(databasePath + ".backup"));

        // The next start opens the new library as it is.
        library.reset();
        raw.close();
        logged.clear();
        told.clear();
        // The library is dropped again at the end of this statement. Silence in both lists shows
        // that the replacement file passes the same checks that set the damaged one aside.
        Open();
        EXPECT_TRUE(logged.empty());
        EXPECT_TRUE(told.empty());
        raw.close();
    }
}

TEST_F(LibraryDatabaseTest, ANewerMajorVersionIsRefusedAndKept)
{
    MakeLibraryBytes();
    Raw().execDML("UPDATE VERSION SET MAJOR = 2, MINOR = 0");
    const int pageSize = Int("PRAGMA page_size");
    // Looked up while the file can still be read, as the damage below hits this very page.
    const int songs = Int("SELECT rootpage FROM sqlite_master WHERE name = 'SONG'");
    raw.close();
    // Damaged too: a newer layout is not ours to judge, nor to set aside.
    DamagePage(databasePath, pageSize, songs);
    const std::string before = ReadFile(databasePath);

    // Made by hand and not through Open(), so the library object still exists when the message and
    // the files are checked.
    Library library(Sonvia::Services::LibraryText::FromUtf8(databasePath), Services());
    try
    {
        library.Initialize();
        FAIL() << "a newer library was opened";
    }
    catch (const Sonvia::Exception& error)
    {
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"newer version")) << error.GetMessage();
        // The message joins the MAJOR and MINOR written above with a dot.
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"2.0"));
    }
    EXPECT_TRUE(before == ReadFile(databasePath)) << "the file is left as it was";
    EXPECT_FALSE(Exists(databasePath + ".backup"));
    EXPECT_FALSE(Exists(databasePath + ".bad"));
}

TEST_F(LibraryDatabaseTest, AFailedBackupCopyStopsTheUpgradeBeforeAnyChange)
{
    MakeLibraryBytes();
    // An upgrade from this version copies the file to ".backup" before it changes anything, and
    // that copy is what fails here.
    Raw().execDML("UPDATE VERSION SET MINOR = 12");
    raw.close();
    const std::string before = ReadFile(databasePath);
    // A folder in the way of the copy.
    mkdir((databasePath + ".backup").c_str(), 0755);
    // A folder that holds something can be neither replaced by renaming a file over it nor removed
    // with rmdir, so the copy cannot get its name.
    WriteFile(databasePath + ".backup/in-the-way", "x");

    Library library(Sonvia::Services::LibraryText::FromUtf8(databasePath), Services());
    try
    {
        library.Initialize();
        FAIL() << "the upgrade ran without a backup";
    }
    catch (const Sonvia::Exception& error)
    {
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"SONVIA.db.backup")) << error.GetMessage();
    }
    EXPECT_EQ(before, ReadFile(databasePath));
    // The unfinished copy must not stay behind under its temporary name either.
    EXPECT_FALSE(Exists(databasePath + ".backup.partial"));
}

TEST_F(LibraryDatabaseTest, AFileAnotherProgramHoldsLockedIsAnErrorNamingItAndLeftAlone)
{
    MakeLibraryBytes();
    // Reading and writing held back, and writing only.
    for (const char* lock : {"BEGIN EXCLUSIVE;", "BEGIN IMMEDIATE;"})
    {
        SCOPED_TRACE(lock);
        // SQLite's locks hold between two connections of one process as they do between programs,
        // so the raw connection can play the other program.
        Raw().execDML(lock);
        LibraryServices services = Services();
        // The wait at opening is its own, shorter than every later statement's.
        services.busyTimeoutMs = 600000;
        // If opening used busyTimeoutMs instead, each round would hang for 600000 ms, which is ten
        // minutes.
        services.openingBusyTimeoutMs = 50;
        Library library(Sonvia::Services::LibraryText::FromUtf8(databasePath), services);
        try
        {
            library.Initialize();
            ADD_FAILURE() << "a locked file was opened";
        }
        catch (const Sonvia::Exception& error)
        {
            EXPECT_NE(std::wstring::npos, error.GetMessage().find(Sonvia::Services::LibraryText::FromUtf8(databasePath)))
                << error.GetMessage();
            EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"held by another program")) << error.GetMessage();
        }
        // Frees the lock for the next round's BEGIN, and after the last round for the query that
        // looks for the song.
        Raw().execDML("ROLLBACK;");
    }
    EXPECT_FALSE(Exists(databasePath + ".bad"));
    EXPECT_EQ("kept", Text("SELECT NAME FROM SONG"));
    EXPECT_TRUE(logged.empty());
}

// What the program's start does with the library after opening it, each on
// its own: a read through a session, whole tables, a write.
const std::vector<std::pair<const char*, std::function<void(Library&)>>>& StartStatements()
{
    // Shared by the two lock tests below. Run without a lock, the last statement really adds a
    // playlist, so these are not mere reads.
    static const std::vector<std::pair<const char*, std::function<void(Library&)>>> statements = {
        {"find a song",
         [](Library& library) {
             // The session lives for this one statement only, so a lock met while it is open does
             // not reach into the next.
             LibrarySession session(library);
             library.FindSongId(L"/a.mp3", false);
         }},
        {"the playlists", [](Library& library) { library.GetPlaylistTable(); }},
        {"the songs", [](Library& library) { library.GetSongTable(); }},
        {"a new playlist", [](Library& library) { library.CreatePlaylist(L"new"); }},
    };
    return statements;
}

// The SQLite code of the failure (-1: not SQLite's) and its message; 0 and
// "" when none.
std::pair<int, std::wstring> FailureOf(const std::function<void()>& statement)
{
    try
    {
        statement();
    }
    catch (const CppSQLite3Exception& failure)
    {
        // The low byte is SQLite's primary result code, so an extended code such as 517 still
        // counts as SQLITE_BUSY, which is 5.
        return {failure.errorCode() & 0xff, failure.GetMessage()};
    }
    catch (const Sonvia::Exception& failure)
    {
        return {-1, failure.GetMessage()};
    }
    return {0, L""};
}

TEST_F(LibraryDatabaseTest, ALibraryLockedAfterItWasOpenedIsToldAsHeldWithinTheStartsOneWait)
{
    MakeLibraryBytes();
    LibraryServices services = Services();
    // Makes the library treat what follows as the program's start until EndStart is called. The
    // other tests leave this unset.
    services.startsTheProgram = true;
    // Were each statement to wait its own time, the test would not end.
    services.busyTimeoutMs = 600000;
    // Covers the statements after Initialize too, as long as the start lasts, and not the opening
    // alone.
    services.openingBusyTimeoutMs = 300;
    Library library(Sonvia::Services::LibraryText::FromUtf8(databasePath), services);
    library.Initialize();
    const std::wstring held = L"The media library " + Sonvia::Services::LibraryText::FromUtf8(databasePath) +
                              L" is held by another program, which keeps it locked. Close that program and start "
                              L"SONVIA again.";

    // Locked only now, after Initialize has succeeded, so the failures come from the later
    // statements.
    Raw().execDML("BEGIN EXCLUSIVE;");
    for (const auto& [what, statement] : StartStatements())
    {
        SCOPED_TRACE(what);
        // C++17 does not let a lambda capture a structured binding by reference, so the binding is
        // given a new name in the capture.
        const auto [code, message] = FailureOf([&, &statement = statement] { statement(library); });
        EXPECT_EQ(SQLITE_BUSY, code);
        EXPECT_EQ(held, message);
    }
    try
    {
        // Throws because a statement of the start met the lock, even if the caller had swallowed
        // that statement's own failure. The start is over all the same, as the next message shows.
        library.EndStart();
        ADD_FAILURE() << "a start that met the lock ended as if not";
    }
    catch (const Sonvia::Exception& error)
    {
        EXPECT_EQ(held, error.GetMessage());
    }

    // After the start the lock may be the program's own (an import's): told in SQLite's words.
    const auto [code, message] = FailureOf([&] { library.GetPlaylistTable(); });
    EXPECT_EQ(SQLITE_BUSY, code);
    EXPECT_EQ(L"SQLITE_BUSY[5]: database is locked", message);
    Raw().execDML("ROLLBACK;");
    for (const auto& [what, statement] : StartStatements())
        EXPECT_EQ(0, FailureOf([&, &statement = statement] { statement(library); }).first) << what;
    // The earlier EndStart has already told of the lock, so a second call has nothing left to
    // report.
    EXPECT_NO_THROW(library.EndStart()) << "nothing held it since";
    EXPECT_TRUE(logged.empty());
}

TEST_F(LibraryDatabaseTest, StatementsAfterOneThatGaveUpOnALockShareItsWaitInsteadOfAddingUp)
{
    MakeLibraryBytes();
    LibraryServices services = Services();
    // Long enough to tell the two behaviours apart: four statements that each waited anew would
    // take 12 seconds, while a shared wait stays under 3.
    services.busyTimeoutMs = 3000;
    Library library(Sonvia::Services::LibraryText::FromUtf8(databasePath), services);
    library.Initialize();
    EXPECT_NO_THROW(library.EndStart()) << "not the program's start: nothing to end";

    Raw().execDML("BEGIN EXCLUSIVE;");
    // This first statement uses up the wait. The clock starts after it, so only the followers are
    // measured.
    EXPECT_EQ(SQLITE_BUSY, FailureOf([&] { library.GetSongTable(); }).first);
    const auto before = std::chrono::steady_clock::now();
    for (const auto& [what, statement] : StartStatements())
        EXPECT_EQ(SQLITE_BUSY, FailureOf([&, &statement = statement] { statement(library); }).first) << what;
    // Each waiting the whole time-out again, they would take four.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(services.busyTimeoutMs));

    Raw().execDML("ROLLBACK;");
    // Having given up once must not stick: as soon as the lock is gone, the same statements work
    // again on the same library.
    for (const auto& [what, statement] : StartStatements())
        EXPECT_EQ(0, FailureOf([&, &statement = statement] { statement(library); }).first) << what;
}

// A file this process may not write: by its mode, or for root, which writes
// any mode, immutable. False when neither can be had here.
bool MakeUnwritable(const std::string& path)
{
    // Permission bits do not stop root, so only other users can rely on the mode.
    if (geteuid() != 0)
        return chmod(path.c_str(), 0444) == 0;
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    // Each step runs only if the one before it worked. The flags are read first and the immutable
    // one added, so that the file's other flags are kept.
    const bool made = file >= 0 && ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags |= FS_IMMUTABLE_FL, ioctl(file, FS_IOC_SETFLAGS, &flags) == 0);
    if (file >= 0)
        close(file);
    return made;
}

void MakeWritable(const std::string& path)
{
    // The path may be the FIFO of a case below. Without O_NONBLOCK, opening it for reading would
    // wait until somebody opened it for writing.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    if (file >= 0 && ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0)
    {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(file, FS_IOC_SETFLAGS, &flags);
    }
    if (file >= 0)
        close(file);
    // Comes after the flag is cleared, because an immutable file refuses a change of mode.
    chmod(path.c_str(), 0644);
}

TEST_F(LibraryDatabaseTest, AFileThatCannotBeOpenedIsAnErrorNamingItAndWhyAndLeftAsItIs)
{
    struct Case
    {
        const char* what;
        // Puts it in place; false when it cannot be had here.
        std::function<bool(const std::string& path)> arrange;
        // Searched for right after the library's path in the message. A case may give only the
        // beginning, as with "it cannot be written (", where the rest depends on the system's
        // error.
        std::wstring cause;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { return mkdir(path.c_str(), 0755) == 0; },
         L"cannot be opened: it is a folder, not a file."},
        {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
         L"cannot be opened: it is not a regular file."},
        {"a library that cannot be written",
         [this](const std::string& path) {
             MakeLibraryBytes();
             raw.close();
             return MakeUnwritable(path);
         },
         L"cannot be opened: it cannot be written ("},
        {"a library in a folder that is a file",
         [](const std::string& path) {
             // The data folder is still empty at this point, so a plain remove works. A file then
             // takes its name, and databasePath runs through something that is not a folder.
             const std::string folder = path.substr(0, path.rfind('/'));
             std::filesystem::remove(folder);
             WriteFile(folder, "not a folder");
             return true;
         },
         L"cannot be opened: SQLITE_CANTOPEN[14]: unable to open database file (Not a directory)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Also clears away a data folder that the previous case turned into a file, so that
        // create_directory finds the name free.
        std::filesystem::remove_all(dataFolder);
        ASSERT_TRUE(std::filesystem::create_directory(dataFolder));
        // Must be declared before the guard below, whose deleter refers to it. A shared_ptr runs
        // its deleter even for a null pointer, so the file becomes writable again at the end of
        // the round, after a continue as well.
        const std::string path = databasePath;
        // Whatever the case ends with, the folder can go.
        const std::shared_ptr<void> writable(nullptr, [&path](void*) { MakeWritable(path); });
        if (!c.arrange(path))
        {
            std::cout << "[ SKIPPED  ] " << c.what << ": cannot be made here\n";
            continue;
        }
        struct stat before;
        // False for the folder that is a file, where the path cannot exist. The check after the
        // attempt then makes sure that it still does not.
        const bool there = stat(path.c_str(), &before) == 0;
        Library library(LibraryText::FromUtf8(path), Services());
        try
        {
            library.Initialize();
            ADD_FAILURE() << "it was opened";
        }
        catch (const Sonvia::Exception& error)
        {
            EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"The media library " + LibraryText::FromUtf8(path) +
                                                                   L" " + c.cause))
                << LibraryText::ToUtf8(error.GetMessage());
        }
        library.Close();
        struct stat after;
        EXPECT_EQ(there, stat(path.c_str(), &after) == 0);
        if (there)
        {
            // st_mode holds the kind of entry along with its permission bits, so this notices a
            // folder or FIFO replaced by a file as well as a changed mode.
            EXPECT_EQ(before.st_mode, after.st_mode) << "it is left as it is";
        }
        EXPECT_FALSE(Exists(path + ".bad"));
    }
    EXPECT_TRUE(told.empty());
}

// U+FFFF is taken out, so "a", U+FFFF, "b" becomes "ab", while its neighbour U+FFFE stays.
TEST_F(LibraryDatabaseTest, CleanTextRemovesOnlyTheNonCharacter)
{
    EXPECT_EQ(std::wstring(L"plain"), Library::CleanText(L"plain"));
    EXPECT_EQ(std::wstring(L"ab"), Library::CleanText(std::wstring(L"a") + std::wstring(1, wchar_t(0xFFFF)) + L"b"));
    EXPECT_EQ(std::wstring(std::wstring(1, wchar_t(0xFFFE))), Library::CleanText(std::wstring(std::wstring(1, wchar_t(0xFFFE)))));
}

// A view that took rows off another connection compares marks to learn
// whether the rows are still what the library holds.
TEST_F(LibraryDatabaseTest, TheChangeMarkMovesWithAChangeThroughAnyConnection)
{
    auto library = Open();
    const Library::ChangeMark start = library->GetChangeMark();
    library->GetPlaylistTable();
    EXPECT_EQ(start, library->GetChangeMark()) << "a read is no change";
    auto other = library->OpenAnotherConnection();
    other->CreatePlaylist(L"From the import's worker");
    // Taken afresh after the other connection's change, so that the last comparison can only be
    // satisfied by the library's own one.
    const Library::ChangeMark afterOther = library->GetChangeMark();
    EXPECT_NE(start, afterOther) << "another connection's change was missed";
    library->CreatePlaylist(L"Its own");
    EXPECT_NE(afterOther, library->GetChangeMark()) << "the connection's own change was missed";
}

TEST_F(LibraryDatabaseTest, CloseEndsTheConnectionAndATableStaysReadable)
{
    auto library = Open();
    CppSQLite3Table table = library->GetPlaylistTable();
    library->Close();
    // A second Close must do no harm.
    library->Close();
    // The rows were copied out when the table was read, so they outlive the connection, while a
    // new read on the closed library throws.
    EXPECT_EQ(3, table.numRows());
    EXPECT_THROW(library->GetPlaylistTable(), CppSQLite3Exception);
}

} // namespace
