/*
 * Covers playlists and their entries: numbering, order of play, removal of songs, and reading the
 * entries back as tables. SetUp puts three songs into a fresh library under an open session, and
 * they also become entries of the built-in playlist -2, which several counts rely on. Changes go
 * through the library, while results are mostly read over the fixture's raw connection, so they
 * show what was stored.
 */
#include "CSQLiteDataTable.h"
#include "LibraryFixture.h"

namespace
{

using namespace Sonvia::Services;
using namespace Sonvia::API;

class LibraryPlaylistsTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        library = Open();
        session = std::make_unique<LibrarySession>(*library);
        for (int number = 1; number <= 3; ++number)
        {
            MetaMap record;
            record[NAME] = Printf(L"song %d", number);
            // Gives the songs the track ids 101, 102 and 103, by which the iTunes test finds them.
            record[ITUNES_TRACK_ID] = Printf(L"%d", 100 + number);
            songs.push_back(library->AddSong(Printf(L"/m/%d.mp3", number), record, true));
        }
    }

    // Lists the play indexes in the order the entries were made, not in the order of play, so each
    // position stands for the same entry throughout a test. A playlist without entries gives
    // "(null)".
    std::string Indexes(int playlist)
    {
        return Text("SELECT GROUP_CONCAT(PLAY_INDEX, ',') FROM (SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE "
                    "PLAYLIST_ID = " +
                    std::to_string(playlist) + " ORDER BY ID)");
    }

    std::unique_ptr<Library> library;
    // Declared after the library so that it is destroyed before it.
    std::unique_ptr<LibrarySession> session;
    std::vector<int> songs;
};

TEST_F(LibraryPlaylistsTest, NewPlaylistsNumberFromOne)
{
    EXPECT_EQ(1, library->CreatePlaylist(L"Mine"));
    EXPECT_EQ(2, library->CreatePlaylist(L"Rock 'n' Roll"));
    EXPECT_EQ(3, library->CreateITunesPlaylist(L"From iTunes", 77));
    EXPECT_EQ("Rock 'n' Roll", Text("SELECT NAME FROM PLAYLIST WHERE ID = 2"));

    CSQLiteDataTable table(library->GetPlaylistTable());
    ASSERT_EQ(6, table.GetRowCount());
    std::vector<int> ids;
    for (int row = 0; row < table.GetRowCount(); ++row)
        ids.push_back(table.GetIntValue(row, 0));
    // Rows come sorted by id, which puts the built-in playlists with their negative ids first.
    EXPECT_EQ((std::vector<int>{-4, -3, -2, 1, 2, 3}), ids);
    EXPECT_EQ(std::wstring(L"Mine"), library->GetPlaylistName(1));
    EXPECT_EQ(std::wstring(L""), library->GetPlaylistName(40));

    library->RenamePlaylist(1, L"Renamed");
    EXPECT_EQ(std::wstring(L"Renamed"), library->GetPlaylistName(1));

    // Gives the playlist an entry, so the count below can show that deleting a playlist takes its
    // entries with it.
    library->AppendPlaylistEntry(3, songs[0], 0);
    library->DeleteITunesPlaylist(77);
    // No playlist has this iTunes id, and the call changes nothing.
    library->DeleteITunesPlaylist(78);
    EXPECT_EQ(std::wstring(L""), library->GetPlaylistName(3));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = 3"));
}

TEST_F(LibraryPlaylistsTest, TheWholeLibraryCannotBeDeleted)
{
    library->AppendPlaylistEntry(-3, songs[0], 0);
    // The request is ignored without an error: the playlist keeps its name and its three entries.
    library->DeletePlaylist(-2);
    EXPECT_EQ(3, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(std::wstring(L"Library"), library->GetPlaylistName(-2));
    library->DeletePlaylist(-3);
    EXPECT_EQ(std::wstring(L""), library->GetPlaylistName(-3));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -3"));
    // Emptying is allowed where deleting is not. No entries remain anywhere, since those of -3
    // went with their playlist.
    library->ClearPlaylist(-2);
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY"));
}

TEST_F(LibraryPlaylistsTest, EntriesAppendAfterTheLargestIndex)
{
    const int playlist = library->CreatePlaylist(L"p");
    // With -1 for an empty or unknown playlist, the largest index plus one gives 0 for the first
    // entry.
    EXPECT_EQ(-1, library->GetMaxPlayIndex(playlist));
    EXPECT_EQ(-1, library->GetMaxPlayIndex(999));
    std::vector<int> entries;
    for (int song : songs)
        entries.push_back(library->AppendPlaylistEntry(playlist, song, 0));
    EXPECT_EQ("0,1,2", Indexes(playlist));

    library->SetPlayIndexes({entries[1], entries[2]}, 5, true);
    library->SetPlayIndexes({entries[2]}, 9, true);
    EXPECT_EQ("0,5,9", Indexes(playlist));
    EXPECT_EQ(9, library->GetMaxPlayIndex(playlist));
    const int appended = library->AppendPlaylistEntry(playlist, songs[0], 4);
    // The largest index is 9, so the new entry gets 10, although the playlist holds only four
    // entries.
    EXPECT_EQ(10, Int("SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(appended)));
    EXPECT_EQ(4, Int("SELECT SKIN_ID FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(appended)));

    // With false the indexes count down from the start value: 10, 9, 8. The entry appended before
    // keeps its 10, so two entries now share that index, which the reading in parts below needs.
    library->SetPlayIndexes({entries[0], entries[1], entries[2]}, 10, false);
    EXPECT_EQ("10,9,8,10", Indexes(playlist));

    CppSQLite3Table table = library->GetPlaylistEntryTable(playlist);
    ASSERT_EQ(4, table.numRows());
    // Rows come in order of play, so the first is the entry with index 8, which is song 3.
    table.setRow(0);
    EXPECT_STREQ("8", table.fieldValue("PLAY_INDEX"));
    EXPECT_STREQ("song 3", table.fieldValue("SONG_NAME"));

    // Many at once go after the largest index too, in their order.
    const std::vector<int> many = library->AppendPlaylistEntries(playlist, {{songs[2], 0}, {songs[0], 7}});
    ASSERT_EQ(2u, many.size());
    // The largest index was 10, so the two new entries get 11 and 12.
    EXPECT_EQ("10,9,8,10,11,12", Indexes(playlist));
    EXPECT_EQ(7, Int("SELECT SKIN_ID FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(many[1])));
    EXPECT_EQ(songs[2], Int("SELECT SONG_ID FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(many[0])));

    // Read in parts (two indexes alike among them), the rows are those of one read.
    const auto rowsOf = [](CppSQLite3Table& rows) {
        // Builds one text from id, index and name of each row, so a missing, doubled or misplaced
        // row shows up as a difference.
        std::string text;
        for (int row = 0; row < rows.numRows(); ++row) {
            rows.setRow(row);
            text += std::string(rows.getStringField("ID")) + ":" + rows.getStringField("PLAY_INDEX") + ":" +
                    rows.getStringField("SONG_NAME") + " ";
        }
        return text;
    };
    CppSQLite3Table whole = library->GetPlaylistEntryTable(playlist);
    // The playlist has six rows. Parts of one row cut between the two entries with index 10, where
    // going on from the index alone would skip or repeat one.
    for (int rowsPerPart : {1, 2, 6, 100}) {
        SCOPED_TRACE(rowsPerPart);
        int pauses = 0;
        CppSQLite3Table parts = library->GetPlaylistEntryTableInParts(playlist, rowsPerPart, [&] { ++pauses; });
        EXPECT_EQ(rowsOf(whole), rowsOf(parts));
        EXPECT_EQ(whole.numFields(), parts.numFields());
        // There is one pause after each full part: 6, 3, 1 and 0 for the four sizes. A part of
        // exactly six rows still pauses, while the one of 100 is never full.
        EXPECT_EQ(6 / rowsPerPart, pauses);
        // Moved, it still holds its rows.
        CppSQLite3Table moved = std::move(parts);
        EXPECT_EQ(rowsOf(whole), rowsOf(moved));
    }
    // An empty function is accepted for the pause when there are no rows to read.
    CppSQLite3Table none = library->GetPlaylistEntryTableInParts(library->CreatePlaylist(L"none"), 2, nullptr);
    EXPECT_EQ(0, none.numRows());
}

TEST_F(LibraryPlaylistsTest, CompactingRenumbersInOrder)
{
    const int playlist = library->CreatePlaylist(L"p");
    std::vector<int> entries;
    for (int song : songs)
        entries.push_back(library->AppendPlaylistEntry(playlist, song, 0));
    entries.push_back(library->AppendPlaylistEntry(playlist, songs[0], 0));
    library->SetPlayIndexes({entries[0]}, 3, true);
    library->SetPlayIndexes({entries[1]}, 7, true);
    library->SetPlayIndexes({entries[2]}, 20, true);
    library->SetPlayIndexes({entries[3]}, 7, true);
    // Indexes 3, 7, 7 and 20 become 0 to 3: gaps close and the shared 7 is split into 1 and 2.
    library->CompactPlayIndexes(playlist);
    EXPECT_EQ("0 1 2 3", Text("SELECT GROUP_CONCAT(PLAY_INDEX, ' ') FROM (SELECT PLAY_INDEX FROM PLAYLIST_ENTRY "
                              "WHERE PLAYLIST_ID = " +
                              std::to_string(playlist) + " ORDER BY PLAY_INDEX)"));
    // Only the first and last entries are checked one by one, as the test leaves open which of the
    // two that shared index 7 comes first.
    EXPECT_EQ(0, Int("SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(entries[0])));
    EXPECT_EQ(3, Int("SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(entries[2])));

    // Without a session these swallow the failure.
    session.reset();
    EXPECT_NO_THROW(library->CompactPlayIndexes(playlist));
    EXPECT_NO_THROW(library->SetPlayIndexes({entries[0]}, 50, true));
    // The 50 was not stored, so the failed call left the entry as it was.
    EXPECT_EQ(0, Int("SELECT PLAY_INDEX FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(entries[0])));
}

TEST_F(LibraryPlaylistsTest, ASongLeavesOtherPlaylists)
{
    const int first = library->CreatePlaylist(L"a");
    const int second = library->CreatePlaylist(L"b");
    library->AppendPlaylistEntry(first, songs[0], 0);
    library->AppendPlaylistEntry(second, songs[0], 0);
    library->AppendPlaylistEntry(second, songs[1], 0);

    std::vector<int> withSong;
    library->GetPlaylistsWithSong(songs[0], withSong);
    // Playlist -2 counts along with the two made here.
    EXPECT_EQ(3u, withSong.size());

    std::vector<int> keep;
    keep.push_back(-2);
    std::vector<int> touched;
    // Playlists in the keep list hold on to the song; the others lose it and are reported in
    // touched. With -2 kept, one entry of the song remains.
    library->RemoveSongFromOtherPlaylists(songs[0], &keep, touched);
    ASSERT_EQ(2u, touched.size());
    EXPECT_EQ(first, touched[0]);
    EXPECT_EQ(second, touched[1]);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(songs[0])));

    std::vector<int> all;
    // A null keep list spares nothing, so song 2 goes from -2 as well as from the second playlist.
    library->RemoveSongFromOtherPlaylists(songs[1], nullptr, all);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(songs[1])));

    library->RemoveSongFromPlaylists(songs[2]);
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE SONG_ID = " + std::to_string(songs[2])));
}

TEST_F(LibraryPlaylistsTest, ITunesTracksAndSingleEntries)
{
    const int playlist = library->CreatePlaylist(L"p");
    // No song has this track id, so the result is -1 and no entry is made.
    EXPECT_EQ(-1, library->AppendITunesTrack(playlist, 999));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = " + std::to_string(playlist)));
    const int entry = library->AppendITunesTrack(playlist, 102);
    EXPECT_EQ(songs[1], Int("SELECT SONG_ID FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(entry)));

    library->SetPlaylistEntrySkin(entry, 6);
    EXPECT_EQ(6, Int("SELECT SKIN_ID FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(entry)));
    library->DeletePlaylistEntry(entry);
    // Deleting an entry that is already gone is no error.
    library->DeletePlaylistEntry(entry);
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(entry)));
}

TEST_F(LibraryPlaylistsTest, TheEntryViewAndItsColumns)
{
    const std::vector<std::wstring> columns = library->GetPlaylistViewColumns();
    ASSERT_EQ(36u, columns.size());
    EXPECT_EQ(std::wstring(L"ID"), columns.front());
    // Columns count from 0, so the song's name follows at 19, the index read from the table below.
    EXPECT_EQ(std::wstring(L"SONG_PROTECTED"), columns[18]);
    EXPECT_EQ(std::wstring(L"SKIN_REFERRER"), columns.back());

    CSQLiteDataTable table(library->GetPlaylistEntryTable(-2));
    ASSERT_EQ(3, table.GetRowCount());
    ASSERT_EQ(36, table.GetColumnCount());
    EXPECT_EQ(std::wstring(L"song 1"), table.GetValue(0, 19));
    EXPECT_EQ(std::wstring(L"SONG_NAME"), table.GetColumnName(19));
    EXPECT_EQ(2, table.GetIntValue(0, 8));
    EXPECT_EQ(std::wstring(L""), table.GetValue(0, 29));
    // Reads at the counts give nothing; below zero they are errors.
    EXPECT_EQ(std::wstring(L""), table.GetValue(3, 0));
    EXPECT_EQ(std::wstring(L""), table.GetValue(0, 36));
    EXPECT_EQ(std::wstring(L""), table.GetColumnName(36));
    EXPECT_EQ(0, table.GetIntValue(3, 0));
    EXPECT_EQ(0, table.GetIntValue(0, 36));
    EXPECT_THROW(table.GetValue(-1, 0), CppSQLite3Exception);
    EXPECT_THROW(table.GetColumnName(-1), CppSQLite3Exception);
    EXPECT_EQ(14, table.GetInterfaceId());

    // Made without a query result, the table throws when asked for its row count and does not
    // answer 0.
    CSQLiteDataTable empty;
    try
    {
        empty.GetRowCount();
        FAIL() << "an empty data table answered";
    }
    catch (const CppSQLite3Exception& error)
    {
        EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Results pointer", error.errorMessage());
    }
}

} // namespace
