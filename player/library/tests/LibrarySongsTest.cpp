/*
 * Checks how a Library stores songs and finds, updates and deletes them, together with the artist,
 * album, genre and referrer rows they point to. AddSong and UpdateSong take a MetaMap with names
 * and store ids; GetSongMetadata goes the other way and gives names back. Lookups need an open
 * session, so nearly every test starts with a LibrarySession on the library it uses. Results are
 * compared with what separate SQL reads from the same database, and some tests open a second
 * Library on that file.
 */
#include "LibraryFixture.h"

#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

#include <algorithm>

namespace
{

using namespace Sonvia::Services;
using namespace Sonvia::API;

// SetUp opens no session, because the first test needs to begin without one. A session held as a
// local in a test body ends before the fixture lets go of the library.
class LibrarySongsTest : public LibraryFixture
{
protected:
    void SetUp() override { library = Open(); }

    std::unique_ptr<Library> library;
};

TEST_F(LibrarySongsTest, SessionsNestAndOnlyTheOutermostReleasesTheStatements)
{
    // The lambda turns the outcome into text, so a call that does not throw fails with a readable
    // message. Without a session the lookup has no prepared statement to run, which is the error
    // expected here.
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", [&] {
        try
        {
            library->FindSongId(L"/m/a.mp3", true);
        }
        catch (const CppSQLite3Exception& error)
        {
            return error.errorMessage();
        }
        return std::string("(nothing thrown)");
    }());
    {
        LibrarySession outer(*library);
        {
            LibrarySession inner(*library);
            EXPECT_EQ(2, library->GetSessionCount());
            // The -1 means that the lookup ran and found nothing, in contrast to the exception
            // above.
            EXPECT_EQ(-1, library->FindSongId(L"/m/a.mp3", true));
        }
        EXPECT_EQ(1, library->GetSessionCount());
        // Ending the inner session must not release the statements, since the outer one still
        // relies on them.
        EXPECT_EQ(-1, library->FindArtistId(L"nobody"));
    }
    EXPECT_EQ(0, library->GetSessionCount());
    EXPECT_THROW(library->GetOrAddArtistId(L"x"), CppSQLite3Exception);
    // An extra end does not push the count below zero.
    library->EndSession();
    // Had the extra end taken the count to -1, this session would only bring it back to 0 and the
    // lookup below could not be relied on.
    LibrarySession again(*library);
    EXPECT_EQ(-1, library->FindGenreId(L"none"));
}

TEST_F(LibrarySongsTest, SongsAreFoundByLocationWithForwardSlashes)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = L"a";
    // Backslashes become forward slashes before the location is stored or looked up, so both
    // spellings of the path lead to one row.
    const int id = library->AddSong(L"C:\\Music\\a.mp3", record, false);
    EXPECT_GT(id, 0);
    EXPECT_EQ("C:/Music/a.mp3", Text("SELECT LOCATION FROM SONG"));

    MetaMap again;
    again[NAME] = L"changed";
    // For a known location AddSong returns the existing id and leaves the row as it is: the new
    // name stays in the caller's map, and the table still says a. Changing tags is the work of
    // UpdateSong.
    EXPECT_EQ(id, library->AddSong(L"C:/Music/a.mp3", again, false));
    EXPECT_EQ(std::wstring(L"changed"), again[NAME]);
    EXPECT_EQ("1 a", Text("SELECT COUNT(*) || ' ' || MAX(NAME) FROM SONG"));
    EXPECT_EQ(id, library->FindSongId(L"C:\\Music\\a.mp3", false));
    EXPECT_EQ(std::wstring(L"C:/Music/a.mp3"), library->GetSongLocation(id));
    EXPECT_EQ(std::wstring(L""), library->GetSongLocation(id + 100));
}

// A location is the song's identity as written: a file's path byte for byte
// (two files whose names differ only in letter case are two songs), a web
// location's scheme and host in any letter case. Every reader by location
// keeps to it.
TEST_F(LibrarySongsTest, EveryReaderFindsASongByItsLocationAsWrittenButForAWebLocationsSchemeAndHost)
{
    LibrarySession session(*library);
    // Passing true also appends each song to the playlist with id -2, which the last check of this
    // test counts.
    const auto add = [&](const std::wstring& location, const std::wstring& name) {
        MetaMap record;
        record[NAME] = name;
        return library->AddSong(location, record, true);
    };
    // Each lookup below passes over rows of the other letter case first.
    const int upper = add(L"/m/Case.mp3", L"upper");
    const int lower = add(L"/m/case.mp3", L"lower");
    // The two web songs differ in the host's letter case, which does not count, and in path and
    // query, which do. They are therefore two songs.
    const int web = add(L"http://Radio.Example:8000/Live?Id=A", L"web");
    const int webLower = add(L"http://radio.example:8000/live?id=a", L"web lower");
    EXPECT_EQ(4, Int("SELECT COUNT(*) FROM SONG"));

    // Four cases each name a different stored song and three name none. The last one mixes the two
    // web songs: its path /Live fits only the first and its id only the second, so it matches
    // neither.
    const struct
    {
        const wchar_t* location;
        int id;
        const wchar_t* name;
    } cases[] = {
        {L"/m/Case.mp3", upper, L"upper"},
        {L"\\m\\case.mp3", lower, L"lower"},
        {L"/m/CASE.mp3", -1, L""},
        {L"/M/case.mp3", -1, L""},
        {L"HTTP://radio.EXAMPLE:8000/Live?Id=A", web, L"web"},
        {L"http://RADIO.example:8000/live?id=a", webLower, L"web lower"},
        {L"http://radio.example:8000/Live?id=A", -1, L""},
    };
    for (const auto& c : cases)
    {
        const std::string shown = Sonvia::Helpers::ToUtf8(c.location);
        EXPECT_EQ(c.id, library->FindSongId(c.location, false)) << shown;
        {
            // This query is handed forward slashes, while the other readers get the location as
            // written and convert it themselves.
            std::wstring normal = c.location;
            std::replace(normal.begin(), normal.end(), L'\\', L'/');
            CppSQLite3Query query = library->QuerySongByLocation(normal);
            EXPECT_EQ(c.id, query.eof() ? -1 : query.getIntField(0, 0)) << shown;
        }
        MetaMap read;
        EXPECT_EQ(c.id != -1, library->GetSongMetadata(c.location, read)) << shown;
        // For an unknown location the map stays without a name, and reading it with the index
        // operator gives the empty text the case expects.
        EXPECT_EQ(std::wstring(c.name), read[NAME]) << shown;
        IMediaObject* object = library->FindMediaObject(Sonvia::Helpers::ToUtf8(c.location).c_str());
        EXPECT_EQ(c.id, object != nullptr ? object->GetId() : -1) << shown;
        // A found object belongs to the caller until it is released; an unknown location gives a
        // null pointer.
        if (object != nullptr)
            object->Release();
        MetaMap comment;
        comment[COMMENT] = L"seen";
        // Asked before the update on purpose: once the comment is stored, the same map no longer
        // differs from the row and the answer would be false.
        EXPECT_EQ(c.id != -1, library->IsSongModified(c.location, comment)) << shown;
        EXPECT_EQ(c.id != -1, library->UpdateSong(c.location, comment)) << shown;
    }
    // One update for each stored song; the three unknown locations wrote nothing.
    EXPECT_EQ(4, Int("SELECT COUNT(*) FROM SONG WHERE COMMENT = 'seen'"));

    // Added again, a known location gives its own song; another one is new.
    for (const auto& c : cases)
    {
        MetaMap record;
        record[NAME] = L"again";
        const int id = library->AddSong(c.location, record, false);
        const std::string shown = Sonvia::Helpers::ToUtf8(c.location);
        // An unknown location has no id in the table of cases, so the id returned is compared with
        // what a lookup finds now that the song has been added.
        EXPECT_EQ(c.id != -1 ? c.id : library->FindSongId(c.location, false), id) << shown;
        EXPECT_GT(id, 0) << shown;
    }
    // Four songs from the start and three new ones. The second round passes false, so the playlist
    // count below stays at four.
    EXPECT_EQ(7, Int("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(4, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
}

TEST_F(LibrarySongsTest, OnlyANameThatIsALocationIsUnescaped)
{
    LibraryServices services = Services();
    // The service is handed in from outside, so this test needs a Library of its own on the same
    // file, with its own session.
    services.unescapeLocation = [](const std::wstring& text) { return PathManager::UnescapeLocation(text); };
    Library unescaping(LibraryText::FromUtf8(databasePath), services);
    unescaping.Initialize();
    LibrarySession session(unescaping);
    // In these cases a name is unescaped only if the location is a web address and the name is
    // taken from it. My%20Song becomes My Song for the web address but stays for the local file,
    // and 100%25 Pure stays because its location is local. A title with a colon, such as Intro:
    // Overture, must not be mistaken for an address with a scheme. When the whole address serves
    // as name, scheme and host are dropped too.
    const struct
    {
        const wchar_t* location;
        const wchar_t* name;
        const char* stored;
    } cases[] = {
        {L"/m/intro.mp3", L"Intro: Overture", "Intro: Overture"},
        {L"/m/pure.mp3", L"100%25 Pure", "100%25 Pure"},
        {L"/m/My%20Song.mp3", L"My%20Song", "My%20Song"},
        {L"http://h/My%20Song.mp3", L"My%20Song", "My Song"},
        {L"http://h/live%20radio.mp3", L"http://h/live%20radio.mp3", "/live radio.mp3"},
        {L"http://h/intro.mp3", L"Intro: Overture", "Intro: Overture"},
    };
    for (const auto& test : cases)
    {
        MetaMap record;
        record[NAME] = test.name;
        const int id = unescaping.AddSong(test.location, record, false);
        EXPECT_EQ(test.stored, Text("SELECT NAME FROM SONG WHERE ID = " + std::to_string(id)))
            << Sonvia::Helpers::ToUtf8(test.location);
    }
    // New tags of a known song follow the same rule.
    MetaMap tags;
    tags[NAME] = L"Act: Two";
    EXPECT_TRUE(unescaping.UpdateSong(L"/m/intro.mp3", tags));
    EXPECT_EQ("Act: Two", Text("SELECT NAME FROM SONG WHERE LOCATION = '/m/intro.mp3'"));
}

TEST_F(LibrarySongsTest, AddSongTurnsNamesIntoIds)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = L"My%20Song";
    record[ARTIST] = L"X";
    // An empty name makes no row: ALBUM stays empty and the song's ALBUM_ID is NULL.
    record[ALBUM] = L"";
    // AddSong passes over a key that is no song column, whereas UpdateSong throws for one.
    record[SKIN_NAME] = L"not a song column";
    record[YEAR] = L"1999";
    const int id = library->AddSong(L"/m/x.mp3", record, false);

    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM ARTIST WHERE NAME = 'X'"));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM ALBUM"));
    // The name of a local file is no escaped location: it stays as given.
    EXPECT_EQ("My%20Song|1|(null)|0|1999",
              Text("SELECT NAME || '|' || ARTIST_ID || '|' || IFNULL(ALBUM_ID, '(null)') || '|' || REFERRER_ID || '|' "
                   "|| YEAR FROM SONG WHERE ID = " +
                   std::to_string(id)));
    // AddSong rewrites the caller's map: the name keys are taken out and the id keys put in. A
    // caller who needs the artist's name afterwards has to keep a copy.
    EXPECT_TRUE(record.find(ARTIST) == record.end());
    EXPECT_TRUE(record.find(ALBUM) == record.end());
    EXPECT_TRUE(record.find(REFERRER) == record.end());
    EXPECT_EQ(std::wstring(L"1"), record[ARTIST_ID]);
    // No referrer is stored as 0, unlike the album above, which is NULL.
    EXPECT_EQ(std::wstring(L"0"), record[REFERRER_ID]);

    // A second song by the same artist reuses the row; a referrer gets one.
    MetaMap second;
    second[NAME] = L"two";
    // The small x finds the artist stored as X, so the table still has one row.
    second[ARTIST] = L"x";
    second[REFERRER] = L"http://127.0.0.1/page";
    library->AddSong(L"/m/y.mp3", second, false);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM ARTIST"));
    EXPECT_EQ(std::wstring(L"1"), second[REFERRER_ID]);
}

TEST_F(LibrarySongsTest, TextsAreStoredAsGivenWhateverTheyHold)
{
    LibrarySession session(*library);
    struct Case
    {
        const char* what;
        std::wstring name;
        std::string stored;
    };
    // The first two would break a statement built by pasting text together. The non-character
    // 0xFFFF is dropped, so a and b close up to ab, while half of a surrogate pair becomes the
    // replacement character, whose UTF-8 bytes are ef bf bd.
    const Case cases[] = {
        {"a quote", L"It's", "It's"},
        {"SQL", L"x'); DROP TABLE SONG; --", "x'); DROP TABLE SONG; --"},
        {"non-ASCII", Sonvia::Services::LibraryText::FromUtf8("Bj\xc3\xb6rk \xe2\x99\xab"), "Bj\xc3\xb6rk \xe2\x99\xab"},
        {"the non-character", std::wstring(L"a") + std::wstring(1, wchar_t(0xFFFF)) + L"b", "ab"},
        {"a lone surrogate", std::wstring(L"s") + std::wstring(1, wchar_t(0xD800)) + L"t", "s\xef\xbf\xbdt"},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MetaMap record;
        record[NAME] = c.name;
        record[COMMENT] = c.name;
        // The location gets a quote as well, for instance /m/1'.mp3, so its path into the database
        // is tested along with name and comment.
        const std::string location = "/m/" + std::to_string(++number) + "'.mp3";
        const int id = library->AddSong(Sonvia::Services::LibraryText::FromUtf8(location), record, false);
        ASSERT_GT(id, 0);
        EXPECT_EQ(c.stored, Text("SELECT NAME FROM SONG WHERE ID = " + std::to_string(id)));
        EXPECT_EQ(c.stored, Text("SELECT COMMENT FROM SONG WHERE ID = " + std::to_string(id)));
        EXPECT_EQ(location, Text("SELECT LOCATION FROM SONG WHERE ID = " + std::to_string(id)));
    }
}

TEST_F(LibrarySongsTest, TheLibraryFlagAppendsToTheWholeLibrary)
{
    LibrarySession session(*library);
    MetaMap first;
    first[NAME] = L"1";
    library->AddSong(L"/m/1.mp3", first, true);
    // Moves the only entry to index 4, so that the next index shows how it is reached: the highest
    // plus one gives 5, while counting entries would give a lower number.
    Raw().execDML("UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = 4");
    MetaMap second;
    second[NAME] = L"2";
    const int id = library->AddSong(L"/m/2.mp3", second, true);
    MetaMap third;
    third[NAME] = L"3";
    library->AddSong(L"/m/3.mp3", third, false);
    EXPECT_EQ(2, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(5, Int("SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(id)));
    // A song appended this way is paired with no Echoverse, which the entry records as 0.
    EXPECT_EQ(0, Int("SELECT SKIN_ID FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(id)));
}

TEST_F(LibrarySongsTest, UpdateSongWritesOnlyWhatChanged)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = L"old";
    record[GENRE] = L"Rock";
    library->AddSong(L"/m/u.mp3", record, false);

    MetaMap unknown;
    unknown[NAME] = L"x";
    unknown[ALBUM] = L"Never stored";
    // The location has to be looked up before names are turned into ids; in the other order, an
    // unknown song would leave a stray album row behind.
    EXPECT_FALSE(library->UpdateSong(L"/m/nothing.mp3", unknown));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM ALBUM"));

    MetaMap same;
    same[NAME] = L"old";
    // Genre names match in any ASCII letter case, so ROCK leads to the id the song already has and
    // nothing counts as changed.
    same[GENRE] = L"ROCK";
    EXPECT_FALSE(library->UpdateSong(L"/m/u.mp3", same));

    MetaMap changed;
    changed[NAME] = L"new";
    changed[ARTIST] = L"Someone";
    changed[PLAY_COUNT] = L"3";
    EXPECT_TRUE(library->UpdateSong(L"\\m\\u.mp3", changed));
    // Name, artist and play count are new, and the genre keeps its id 1 although the map did not
    // mention it: an absent key leaves its column alone.
    EXPECT_EQ("new|1|3|1", Text("SELECT NAME || '|' || ARTIST_ID || '|' || PLAY_COUNT || '|' || GENRE_ID FROM SONG"));

    MetaMap invalid;
    invalid[NAME] = L"newer";
    // A valid name goes along with the bad key to show that the update is refused as a whole; the
    // name must still read new afterwards, not newer.
    invalid[SKIN_ID] = L"4";
    try
    {
        library->UpdateSong(L"/m/u.mp3", invalid);
        FAIL() << "a field that is no column was accepted";
    }
    catch (const CppSQLite3Exception& error)
    {
        EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field name requested", error.errorMessage());
    }
    EXPECT_EQ("new", Text("SELECT NAME FROM SONG"));
}

TEST_F(LibrarySongsTest, MetadataComesBackWithNamesInsteadOfIds)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = L"song";
    record[ARTIST] = L"Artist";
    record[ALBUM] = L"Album";
    record[GENRE] = L"Genre";
    record[TIME] = L"215";
    library->AddSong(L"/m/meta.mp3", record, false);

    MetaMap read;
    read[COMMENT] = L"overwritten only where the row has a value";
    ASSERT_TRUE(library->GetSongMetadata(L"\\m\\meta.mp3", read));
    EXPECT_EQ(std::wstring(L"Artist"), read[ARTIST]);
    EXPECT_EQ(std::wstring(L"Album"), read[ALBUM]);
    EXPECT_EQ(std::wstring(L"Genre"), read[GENRE]);
    // A song without a referrer still gets the key, with empty text.
    EXPECT_EQ(std::wstring(L""), read[REFERRER]);
    EXPECT_EQ(std::wstring(L"215"), read[TIME]);
    // The record gave no channel count, so the 2 is a value the new row received by default.
    EXPECT_EQ(std::wstring(L"2"), read[CHANNELS]);
    EXPECT_EQ(std::wstring(L"/m/meta.mp3"), read[LOCATION]);
    // The id keys are replaced by names, and a column without a value, such as the year here, gets
    // no key at all.
    EXPECT_TRUE(read.find(ARTIST_ID) == read.end());
    EXPECT_TRUE(read.find(REFERRER_ID) == read.end());
    EXPECT_TRUE(read.find(YEAR) == read.end());

    MetaMap none;
    EXPECT_FALSE(library->GetSongMetadata(L"/m/none.mp3", none));
    EXPECT_TRUE(none.empty());

    // What comes back can be stored again unchanged.
    MetaMap roundTrip;
    ASSERT_TRUE(library->GetSongMetadata(L"/m/meta.mp3", roundTrip));
    // The names must lead back to the same ids and the extra keys, LOCATION among them, must be
    // accepted, or a plain read and save would count as a change.
    EXPECT_FALSE(library->UpdateSong(L"/m/meta.mp3", roundTrip));
}

TEST_F(LibrarySongsTest, NamesAreFoundIgnoringAsciiCaseOnly)
{
    LibrarySession session(*library);
    // On an empty table the first name gets id 1. The later spellings find that row, and the
    // stored spelling remains the first one, Abba.
    EXPECT_EQ(1, library->GetOrAddArtistId(L"Abba"));
    EXPECT_EQ(1, library->GetOrAddArtistId(L"ABBA"));
    EXPECT_EQ(1, library->FindArtistId(L"abba"));
    EXPECT_EQ(std::wstring(L"Abba"), library->GetArtistName(1));

    // The two words differ only in a capital and a small a with umlaut. Letter case is ignored for
    // ASCII letters only, so they become two albums.
    const std::wstring upper = Sonvia::Services::LibraryText::FromUtf8("\xc3\x84rzte");
    const std::wstring lower = Sonvia::Services::LibraryText::FromUtf8("\xc3\xa4rzte");
    EXPECT_NE(library->GetOrAddAlbumId(upper), library->GetOrAddAlbumId(lower));

    // The non-character is dropped before the name is stored, so the genre is Rock and a lookup
    // for rock finds it.
    const int genre = library->GetOrAddGenreId(std::wstring(L"Ro") + std::wstring(1, wchar_t(0xFFFF)) + L"ck");
    EXPECT_EQ(genre, library->FindGenreId(L"rock"));
    EXPECT_EQ(std::wstring(L"Rock"), library->GetGenreName(genre));

    EXPECT_EQ(-1, library->FindAlbumId(L"unknown"));
    // An id without a row gives empty text, not an error. For referrers this includes 0, the value
    // of a song that has none.
    EXPECT_EQ(std::wstring(L""), library->GetAlbumName(999));
    EXPECT_EQ(std::wstring(L""), library->GetReferrerLocation(0));
    // A referrer is a page's location: its path is taken as written.
    const int referrer = library->GetOrAddReferrerId(L"http://Host.Example/a");
    // Scheme and host match in any letter case and the first spelling stays stored, but the path
    // /A is another page than /a and gets its own row.
    EXPECT_EQ(referrer, library->FindReferrerId(L"HTTP://host.example/a"));
    EXPECT_EQ(referrer, library->GetOrAddReferrerId(L"http://HOST.example/a"));
    EXPECT_EQ(std::wstring(L"http://Host.Example/a"), library->GetReferrerLocation(referrer));
    EXPECT_EQ(-1, library->FindReferrerId(L"http://host.example/A"));
    const int other = library->GetOrAddReferrerId(L"http://host.example/A");
    EXPECT_NE(referrer, other);
    EXPECT_EQ(other, library->FindReferrerId(L"http://host.example/A"));
}

TEST_F(LibrarySongsTest, ProtectionTablesAndDeletion)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = L"p";
    const int id = library->AddSong(L"http://127.0.0.1/stream", record, true);
    library->SetSongProtected(id, 1);
    EXPECT_EQ(1, Int("SELECT PROTECTED FROM SONG"));

    CppSQLite3Table songs = library->GetSongTable();
    ASSERT_EQ(1, songs.numRows());
    EXPECT_EQ(14, songs.numFields());
    EXPECT_STREQ("p", songs.fieldValue("NAME"));

    // Deleting an id that no song has changes nothing and raises no error.
    library->DeleteSong(id + 50);
    // The first argument names a table, and a table name cannot be bound as a parameter in SQL.
    // Text that is not exactly a table name must not reach the database as a statement; the count
    // below shows that SONG survives.
    library->DeleteRow(L"ALBUM; DROP TABLE SONG", 1);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM SONG"));
    library->DeleteSong(id);
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM SONG"));
    // Entries stay until the playlists are cleaned, but leave the view.
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY"));
    // The entry row is still in its table, so code that reads PLAYLIST_ENTRY directly can meet
    // songs that no longer exist, while the view leaves them out.
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLISTVIEW"));
}

TEST_F(LibrarySongsTest, TwoConnectionsShareTheFile)
{
    // A second Library on the same database file, with its own session count. Both sessions are
    // open while the worker writes.
    auto worker = Open();
    LibrarySession session(*library);
    worker->BeginSession();
    MetaMap record;
    record[NAME] = L"from the worker";
    record[ARTIST] = L"Shared";
    const int id = worker->AddSong(L"/m/shared.mp3", record, true);
    worker->EndSession();

    MetaMap same;
    same[NAME] = L"again";
    // The add through the first library finds the worker's song and returns its id. Although the
    // flag is true again, the known song gets no second entry, so the playlist below still has one
    // row.
    EXPECT_EQ(id, library->AddSong(L"/m/shared.mp3", same, true));
    // The artist row made by the worker is visible through the other connection at once, without a
    // new session.
    EXPECT_EQ(1, library->FindArtistId(L"shared"));
    CppSQLite3Table entries = library->GetPlaylistEntryTable(-2);
    EXPECT_EQ(1, entries.numRows());

}

} // namespace
