#include "LibraryFixture.h"

namespace
{

using namespace Sonvia::Services;
using namespace Sonvia::API;

class LibrarySongsTest : public LibraryFixture
{
protected:
    void SetUp() override { library = Open(); }

    std::unique_ptr<Library> library;
};

TEST_F(LibrarySongsTest, SessionsNestAndOnlyTheOutermostReleasesTheStatements)
{
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", [&] {
        try
        {
            library->FindSongId("/m/a.mp3", true);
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
            EXPECT_EQ(-1, library->FindSongId("/m/a.mp3", true));
        }
        EXPECT_EQ(1, library->GetSessionCount());
        EXPECT_EQ(-1, library->FindArtistId("nobody"));
    }
    EXPECT_EQ(0, library->GetSessionCount());
    EXPECT_THROW(library->GetOrAddArtistId("x"), CppSQLite3Exception);
    // An extra end does not push the count below zero.
    library->EndSession();
    LibrarySession again(*library);
    EXPECT_EQ(-1, library->FindGenreId("none"));
}

TEST_F(LibrarySongsTest, SongsAreFoundByLocationWithForwardSlashesAndAnyAsciiCase)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = "a";
    const int id = library->AddSong("C:\\Music\\a.mp3", record, false);
    EXPECT_GT(id, 0);
    EXPECT_EQ("C:/Music/a.mp3", Text("SELECT LOCATION FROM SONG"));

    MetaMap again;
    again[NAME] = "changed";
    EXPECT_EQ(id, library->AddSong("c:/music/A.MP3", again, false));
    EXPECT_EQ(wxString("changed"), again[NAME]);
    EXPECT_EQ("1 a", Text("SELECT COUNT(*) || ' ' || MAX(NAME) FROM SONG"));
    EXPECT_EQ(id, library->FindSongId("C:\\MUSIC\\a.mp3", false));
    EXPECT_EQ(wxString("C:/Music/a.mp3"), library->GetSongLocation(id));
    EXPECT_EQ(wxString(""), library->GetSongLocation(id + 100));
}

TEST_F(LibrarySongsTest, AddSongTurnsNamesIntoIds)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = "My%20Song";
    record[ARTIST] = "X";
    record[ALBUM] = "";
    record[SKIN_NAME] = "not a song column";
    record[YEAR] = "1999";
    const int id = library->AddSong("/m/x.mp3", record, false);

    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM ARTIST WHERE NAME = 'X'"));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM ALBUM"));
    EXPECT_EQ("My Song|1|(null)|0|1999",
              Text("SELECT NAME || '|' || ARTIST_ID || '|' || IFNULL(ALBUM_ID, '(null)') || '|' || REFERRER_ID || '|' "
                   "|| YEAR FROM SONG WHERE ID = " +
                   std::to_string(id)));
    EXPECT_TRUE(record.find(ARTIST) == record.end());
    EXPECT_TRUE(record.find(ALBUM) == record.end());
    EXPECT_TRUE(record.find(REFERRER) == record.end());
    EXPECT_EQ(wxString("1"), record[ARTIST_ID]);
    EXPECT_EQ(wxString("0"), record[REFERRER_ID]);

    // A second song by the same artist reuses the row; a referrer gets one.
    MetaMap second;
    second[NAME] = "two";
    second[ARTIST] = "x";
    second[REFERRER] = "http://127.0.0.1/page";
    library->AddSong("/m/y.mp3", second, false);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM ARTIST"));
    EXPECT_EQ(wxString("1"), second[REFERRER_ID]);
}

TEST_F(LibrarySongsTest, TextsAreStoredAsGivenWhateverTheyHold)
{
    LibrarySession session(*library);
    struct Case
    {
        const char* what;
        wxString name;
        std::string stored;
    };
    const Case cases[] = {
        {"a quote", "It's", "It's"},
        {"SQL", "x'); DROP TABLE SONG; --", "x'); DROP TABLE SONG; --"},
        {"non-ASCII", wxString::FromUTF8("Bj\xc3\xb6rk \xe2\x99\xab"), "Bj\xc3\xb6rk \xe2\x99\xab"},
        {"the non-character", wxString("a") + wxUniChar(0xFFFF) + "b", "ab"},
        {"a lone surrogate", wxString("s") + wxUniChar(0xD800) + "t", "s\xef\xbf\xbdt"},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MetaMap record;
        record[NAME] = c.name;
        record[COMMENT] = c.name;
        const std::string location = "/m/" + std::to_string(++number) + "'.mp3";
        const int id = library->AddSong(wxString::FromUTF8(location), record, false);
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
    first[NAME] = "1";
    library->AddSong("/m/1.mp3", first, true);
    Raw().execDML("UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = 4");
    MetaMap second;
    second[NAME] = "2";
    const int id = library->AddSong("/m/2.mp3", second, true);
    MetaMap third;
    third[NAME] = "3";
    library->AddSong("/m/3.mp3", third, false);
    EXPECT_EQ(2, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(5, Int("SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(id)));
    EXPECT_EQ(0, Int("SELECT SKIN_ID FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(id)));
}

TEST_F(LibrarySongsTest, UpdateSongWritesOnlyWhatChanged)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = "old";
    record[GENRE] = "Rock";
    library->AddSong("/m/u.mp3", record, false);

    MetaMap unknown;
    unknown[NAME] = "x";
    unknown[ALBUM] = "Never stored";
    EXPECT_FALSE(library->UpdateSong("/m/nothing.mp3", unknown));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM ALBUM"));

    MetaMap same;
    same[NAME] = "old";
    same[GENRE] = "ROCK";
    EXPECT_FALSE(library->UpdateSong("/m/u.mp3", same));

    MetaMap changed;
    changed[NAME] = "new";
    changed[ARTIST] = "Someone";
    changed[PLAY_COUNT] = "3";
    EXPECT_TRUE(library->UpdateSong("\\m\\u.mp3", changed));
    EXPECT_EQ("new|1|3|1", Text("SELECT NAME || '|' || ARTIST_ID || '|' || PLAY_COUNT || '|' || GENRE_ID FROM SONG"));

    MetaMap invalid;
    invalid[NAME] = "newer";
    invalid[SKIN_ID] = "4";
    try
    {
        library->UpdateSong("/m/u.mp3", invalid);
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
    record[NAME] = "song";
    record[ARTIST] = "Artist";
    record[ALBUM] = "Album";
    record[GENRE] = "Genre";
    record[TIME] = "215";
    library->AddSong("/m/meta.mp3", record, false);

    MetaMap read;
    read[COMMENT] = "overwritten only where the row has a value";
    ASSERT_TRUE(library->GetSongMetadata("\\m\\META.mp3", read));
    EXPECT_EQ(wxString("Artist"), read[ARTIST]);
    EXPECT_EQ(wxString("Album"), read[ALBUM]);
    EXPECT_EQ(wxString("Genre"), read[GENRE]);
    EXPECT_EQ(wxString(""), read[REFERRER]);
    EXPECT_EQ(wxString("215"), read[TIME]);
    EXPECT_EQ(wxString("2"), read[CHANNELS]);
    EXPECT_EQ(wxString("/m/meta.mp3"), read[LOCATION]);
    EXPECT_TRUE(read.find(ARTIST_ID) == read.end());
    EXPECT_TRUE(read.find(REFERRER_ID) == read.end());
    EXPECT_TRUE(read.find(YEAR) == read.end());

    MetaMap none;
    EXPECT_FALSE(library->GetSongMetadata("/m/none.mp3", none));
    EXPECT_TRUE(none.empty());

    // What comes back can be stored again unchanged.
    MetaMap roundTrip;
    ASSERT_TRUE(library->GetSongMetadata("/m/meta.mp3", roundTrip));
    EXPECT_FALSE(library->UpdateSong("/m/meta.mp3", roundTrip));
}

TEST_F(LibrarySongsTest, NamesAreFoundIgnoringAsciiCaseOnly)
{
    LibrarySession session(*library);
    EXPECT_EQ(1, library->GetOrAddArtistId("Abba"));
    EXPECT_EQ(1, library->GetOrAddArtistId("ABBA"));
    EXPECT_EQ(1, library->FindArtistId("abba"));
    EXPECT_EQ(wxString("Abba"), library->GetArtistName(1));

    const wxString upper = wxString::FromUTF8("\xc3\x84rzte");
    const wxString lower = wxString::FromUTF8("\xc3\xa4rzte");
    EXPECT_NE(library->GetOrAddAlbumId(upper), library->GetOrAddAlbumId(lower));

    const int genre = library->GetOrAddGenreId(wxString("Ro") + wxUniChar(0xFFFF) + "ck");
    EXPECT_EQ(genre, library->FindGenreId("rock"));
    EXPECT_EQ(wxString("Rock"), library->GetGenreName(genre));

    EXPECT_EQ(-1, library->FindAlbumId("unknown"));
    EXPECT_EQ(wxString(""), library->GetAlbumName(999));
    EXPECT_EQ(wxString(""), library->GetReferrerLocation(0));
    const int referrer = library->GetOrAddReferrerId("http://127.0.0.1/a");
    EXPECT_EQ(referrer, library->FindReferrerId("HTTP://127.0.0.1/A"));
    EXPECT_EQ(wxString("http://127.0.0.1/a"), library->GetReferrerLocation(referrer));
}

TEST_F(LibrarySongsTest, ProtectionTablesAndDeletion)
{
    LibrarySession session(*library);
    MetaMap record;
    record[NAME] = "p";
    const int id = library->AddSong("http://127.0.0.1/stream", record, true);
    library->SetSongProtected(id, 1);
    EXPECT_EQ(1, Int("SELECT PROTECTED FROM SONG"));

    CppSQLite3Table songs = library->GetSongTable();
    ASSERT_EQ(1, songs.numRows());
    EXPECT_EQ(14, songs.numFields());
    EXPECT_STREQ("p", songs.fieldValue("NAME"));

    library->DeleteSong(id + 50);
    library->DeleteRow("ALBUM; DROP TABLE SONG", 1);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM SONG"));
    library->DeleteSong(id);
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM SONG"));
    // Entries stay until the playlists are cleaned, but leave the view.
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY"));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLISTVIEW"));
}

TEST_F(LibrarySongsTest, TwoConnectionsShareTheFile)
{
    auto worker = Open();
    LibrarySession session(*library);
    worker->BeginSession();
    MetaMap record;
    record[NAME] = "from the worker";
    record[ARTIST] = "Shared";
    const int id = worker->AddSong("/m/shared.mp3", record, true);
    worker->EndSession();

    MetaMap same;
    same[NAME] = "again";
    EXPECT_EQ(id, library->AddSong("/M/SHARED.mp3", same, true));
    EXPECT_EQ(1, library->FindArtistId("shared"));
    CppSQLite3Table entries = library->GetPlaylistEntryTable(-2);
    EXPECT_EQ(1, entries.numRows());

}

} // namespace
