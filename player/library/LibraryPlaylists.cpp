// Playlists and their entries.
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "LibrarySchema.h"
#include "LibraryText.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace Sonvia::Services
{

using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

namespace
{

// Puts one number into a fixed statement; the format needs exactly one %ld. Only numbers go in
// this way, while texts are bound as parameters. The buffer cuts off anything past 159 characters,
// so a longer statement needs a larger one.
std::string WithId(const char* format, long id)
{
    char sql[160];
    std::snprintf(sql, sizeof sql, format, id);
    return sql;
}

} // namespace

// Stores the cleaned name and gives the id of the new row, which is moved when SQLite hands out
// -1.
int Library::CreatePlaylist(const std::wstring& name)
{
    CppSQLite3Statement insert = m_db.compileStatement("INSERT INTO PLAYLIST (NAME) VALUES (?);");
    insert.bind(1, ToUtf8(CleanText(name)).c_str());
    insert.execDML();
    insert.finalize();
    // The first playlist after the special ones (-4 to -2) would be -1.
    int id = static_cast<int>(m_db.lastRowId());
    // The lookups return -1 for "nothing found", so no playlist may keep it as its id. The row is
    // moved to 1 and the caller gets 1; any other id is returned as it came.
    if (id == -1)
    {
        m_db.execDML("UPDATE PLAYLIST SET ID = '1' WHERE ID = '-1'");
        id = 1;
    }
    return id;
}

// Works as CreatePlaylist does, with the same step from -1 to 1, and also stores the iTunes id, by
// which DeleteITunesPlaylist later finds the row.
int Library::CreateITunesPlaylist(const std::wstring& name, long iTunesPlaylistId)
{
    CppSQLite3Statement insert =
        m_db.compileStatement("INSERT INTO PLAYLIST (NAME, ITUNES_PLAYLIST_ID) VALUES (?, ?);");
    insert.bind(1, ToUtf8(CleanText(name)).c_str());
    insert.bind(2, static_cast<long long>(iTunesPlaylistId));
    insert.execDML();
    insert.finalize();
    int id = static_cast<int>(m_db.lastRowId());
    if (id == -1)
    {
        m_db.execDML("UPDATE PLAYLIST SET ID = '1' WHERE ID = '-1'");
        id = 1;
    }
    return id;
}

void Library::RenamePlaylist(int playlistId, const std::wstring& name)
{
    CppSQLite3Statement update = m_db.compileStatement("UPDATE PLAYLIST SET NAME = ? WHERE ID = ?;");
    update.bind(1, ToUtf8(name).c_str());
    update.bind(2, playlistId);
    update.execDML();
}

// Removes the playlist and then its entries, which would otherwise stay behind under an id that no
// longer exists. The library's own playlist (-2) is left alone without any sign to the caller.
void Library::DeletePlaylist(int playlistId)
{
    if (playlistId == LibrarySchema::LibraryPlaylistId)
        return;
    DeleteRow(L"PLAYLIST", playlistId);
    m_db.execDML(WithId("DELETE FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = '%ld';", playlistId).c_str());
}

// Turns the iTunes id into the playlist's own id and leaves the rest to DeletePlaylist, so its
// guard and the removal of the entries apply here too. An unknown iTunes id does nothing.
void Library::DeleteITunesPlaylist(long iTunesPlaylistId)
{
    int playlistId = 0;
    {
        // The block closes this query before the delete, so no read of PLAYLIST is still open
        // while its row is removed.
        CppSQLite3Query query =
            m_db.execQuery(WithId("SELECT ID FROM PLAYLIST WHERE ITUNES_PLAYLIST_ID='%ld';", iTunesPlaylistId).c_str());
        if (query.eof())
            return;
        playlistId = query.getIntField(0, 0);
    }
    DeletePlaylist(playlistId);
}

// Takes out the entries only; the playlist's own row stays.
void Library::ClearPlaylist(int playlistId)
{
    m_db.execDML(WithId("DELETE FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = '%ld';", playlistId).c_str());
}

// There is no filter, so the special playlists with negative ids come along with the others.
CppSQLite3Table Library::GetPlaylistTable()
{
    return m_db.getTable("SELECT ID, NAME FROM PLAYLIST;");
}

std::wstring Library::GetPlaylistName(int playlistId)
{
    CppSQLite3Query query = m_db.execQuery(WithId("SELECT NAME FROM PLAYLIST WHERE ID='%ld';", playlistId).c_str());
    if (query.eof())
        return std::wstring();
    return FromUtf8(query.getStringField(0, ""));
}

// Appends to the list without clearing it, so a caller can gather the playlists of several songs.
// DISTINCT names a playlist once per call, however often it holds the song, but repeated calls can
// add the same id again.
void Library::GetPlaylistsWithSong(int songId, std::vector<int>& playlists)
{
    CppSQLite3Query query = m_db.execQuery(
        WithId("SELECT DISTINCT PLAYLIST_ID FROM PLAYLIST_ENTRY WHERE SONG_ID = '%ld'", songId).c_str());
    for (; !query.eof(); query.nextRow())
        playlists.push_back(query.getIntField(0, 0));
}

// Puts the entry after the highest index of the playlist and returns the new entry's id, not its
// index. An empty playlist reports -1 as its highest index, so its first entry gets 0.
int Library::AppendPlaylistEntry(int playlistId, int songId, int skinId)
{
    const int next = GetMaxPlayIndex(playlistId) + 1;
    CppSQLite3Statement& insert = Prepared(InsertPlaylistEntry);
    insert.bind(1, playlistId);
    insert.bind(2, songId);
    insert.bind(3, skinId);
    insert.bind(4, next);
    insert.execDML();
    insert.reset();
    return static_cast<int>(m_db.lastRowId());
}

// Each pair is a song id and a skin id. The returned entry ids stand in the order of the pairs, so
// the caller can match them by position.
std::vector<int> Library::AppendPlaylistEntries(int playlistId, const std::vector<std::pair<int, int>>& entries)
{
    std::vector<int> entryIds;
    entryIds.reserve(entries.size());
    // The highest index is asked once and counted up from there, which saves a query per entry:
    // with a highest index of 4, three entries get 5, 6 and 7. Nothing else may append to this
    // playlist while the loop runs, or indexes would be given twice.
    int next = GetMaxPlayIndex(playlistId) + 1;
    CppSQLite3Statement& insert = Prepared(InsertPlaylistEntry);
    for (const auto& [songId, skinId] : entries)
    {
        insert.bind(1, playlistId);
        insert.bind(2, songId);
        insert.bind(3, skinId);
        insert.bind(4, next++);
        insert.execDML();
        // SQLite refuses new values on a statement that has run and was not reset, so the reset
        // has to come before the next round binds.
        insert.reset();
        entryIds.push_back(static_cast<int>(m_db.lastRowId()));
    }
    return entryIds;
}

// Finds the song by its iTunes track id and appends it with skin id 0. A track the library does
// not know gives -1 and adds nothing.
int Library::AppendITunesTrack(int playlistId, long iTunesTrackId)
{
    CppSQLite3Statement& find = Prepared(FindITunesTrack);
    find.bind(1, static_cast<long long>(iTunesTrackId));
    int songId = -1;
    {
        CppSQLite3Query query = find.execQuery();
        if (!query.eof())
            songId = query.getIntField(0, -1);
    }
    // The find is reset before the append writes, so that its read is over by then.
    find.reset();
    if (songId == -1)
        return -1;
    return AppendPlaylistEntry(playlistId, songId, 0);
}

// Gives -1 for a playlist without entries, so that "highest plus one" starts at 0.
int Library::GetMaxPlayIndex(int playlistId)
{
    CppSQLite3Statement select = m_db.compileStatement(
        "SELECT MAX(PLAY_INDEX) AS PLAY_INDEX FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = ?;");
    select.bind(1, playlistId);
    CppSQLite3Query query = select.execQuery();
    if (query.eof())
        return -1;
    // MAX without a GROUP BY always returns one row, which holds NULL when there are no entries.
    // Read as text, NULL becomes the empty default and can be told from an index of 0, which reads
    // as "0".
    const char* text = query.getStringField("PLAY_INDEX", "");
    return *text ? std::atoi(text) : -1;
}

// Numbers the entries in the order given, counting up or down from firstIndex: for entries 7, 8, 9
// and a first index of 5, upwards writes 5, 6, 7 and downwards 5, 4, 3. Rows outside the list are
// not looked at, so the caller has to keep the indexes from meeting. A database error does not
// reach the caller.
void Library::SetPlayIndexes(const std::vector<int>& entryIds, int firstIndex, bool upwards)
{
    // One transaction for the batch (a savepoint, so it also nests in one
    // already open): a move at the end of a long playlist renumbers every row.
    int index = firstIndex;
    // Stays false until the savepoint exists; if opening it fails, the handler must not release a
    // savepoint that was never made.
    bool open = false;
    try
    {
        m_db.execDML("SAVEPOINT set_play_indexes;");
        open = true;
        CppSQLite3Statement& update = Prepared(UpdatePlayIndex);
        for (int entryId : entryIds)
        {
            update.reset();
            update.bind(1, index);
            update.bind(2, entryId);
            update.execDML();
            index += upwards ? 1 : -1;
        }
        update.reset();
        m_db.execDML("RELEASE SAVEPOINT set_play_indexes;");
    }
    catch (const CppSQLite3Exception&)
    {
        // The rows written before the failure stay, as they would one by one.
        if (open)
        {
            try
            {
                // Releasing, rather than rolling back, is what keeps the rows already written.
                m_db.execDML("RELEASE SAVEPOINT set_play_indexes;");
            }
            catch (const CppSQLite3Exception&)
            {
                try
                {
                    // If the release fails too, the batch is undone instead. ROLLBACK TO leaves
                    // the savepoint itself open, so it still has to be released; otherwise later
                    // writes would run inside it.
                    m_db.execDML("ROLLBACK TO SAVEPOINT set_play_indexes; RELEASE SAVEPOINT set_play_indexes;");
                }
                catch (const CppSQLite3Exception&)
                {
                }
            }
        }
    }
}

// Closes the gaps that removed entries leave while keeping the order: indexes 0, 2, 5 become 0, 1,
// 2. Errors are swallowed, and the renumbering stops at the row that failed.
void Library::CompactPlayIndexes(int playlistId)
{
    try
    {
        CppSQLite3Statement select = m_db.compileStatement(
            WithId("SELECT * FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = '%ld' ORDER BY PLAY_INDEX ASC", playlistId).c_str());
        // The ids are collected before anything is written. Updating PLAY_INDEX while a query
        // ordered by it is still open could change which rows that query gives next.
        std::vector<int> entryIds;
        {
            CppSQLite3Query query = select.execQuery();
            for (; !query.eof(); query.nextRow())
                entryIds.push_back(query.getIntField(0, 0));
        }
        select.finalize();
        CppSQLite3Statement& update = Prepared(UpdatePlayIndex);
        int index = 0;
        for (int entryId : entryIds)
        {
            update.reset();
            update.bind(1, index++);
            update.bind(2, entryId);
            update.execDML();
        }
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

void Library::SetPlaylistEntrySkin(int entryId, int skinId)
{
    CppSQLite3Statement update = m_db.compileStatement("UPDATE PLAYLIST_ENTRY SET SKIN_ID = ? WHERE ID = ?;");
    update.bind(1, skinId);
    update.bind(2, entryId);
    update.execDML();
}

void Library::DeletePlaylistEntry(int entryId)
{
    DeleteRow(L"PLAYLIST_ENTRY", entryId);
}

void Library::RemoveSongFromPlaylists(int songId)
{
    m_db.execDML(WithId("DELETE FROM PLAYLIST_ENTRY WHERE SONG_ID = '%ld';", songId).c_str());
}

// Takes the song out of every playlist not named in keep, and appends the ids of the playlists
// that lose it to touched, which is not cleared first.
void Library::RemoveSongFromOtherPlaylists(int songId, const std::vector<int>* keep, std::vector<int>& touched)
{
    // For keep = {3, -2} this becomes '3','-2'. With a null or empty keep it stays empty, and
    // SQLite takes NOT IN() as true for every row, so the song leaves all playlists.
    std::string keepText;
    if (keep)
    {
        for (size_t index = 0; index < keep->size(); ++index)
        {
            if (index > 0)
                keepText += ',';
            keepText += "'" + std::to_string((*keep)[index]) + "'";
        }
    }
    const std::string song = std::to_string(songId);
    {
        // Has to run before the delete, with the same condition: afterwards no entry would tell
        // which playlists held the song.
        const std::string select = "SELECT DISTINCT PLAYLIST_ID FROM PLAYLIST_ENTRY WHERE SONG_ID = '" + song +
                                   "' AND PLAYLIST_ID NOT IN(" + keepText + ")";
        CppSQLite3Query query = m_db.execQuery(select.c_str());
        for (; !query.eof(); query.nextRow())
            touched.push_back(query.getIntField(0, 0));
    }
    const std::string remove =
        "DELETE FROM PLAYLIST_ENTRY WHERE SONG_ID = '" + song + "' AND PLAYLIST_ID NOT IN(" + keepText + ")";
    m_db.execDML(remove.c_str());
}

CppSQLite3Table Library::GetPlaylistEntryTable(int playlistId)
{
    return m_db.getTable(
        WithId("SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID='%ld' ORDER BY PLAY_INDEX ASC", playlistId).c_str());
}

// Reads the entries in parts so that betweenParts can run while a long playlist loads, then joins
// the parts into one table. rowsPerPart has to be at least 1: with 0 no part would count as short
// and the loop would not end.
CppSQLite3Table Library::GetPlaylistEntryTableInParts(int playlistId, int rowsPerPart,
                                                      const std::function<void()>& betweenParts)
{
    // The order of GetPlaylistEntryTable, entries of one index by their id,
    // each part starting after the last entry of the one before (numbers only
    // are put into the text).
    std::vector<CppSQLite3Table> parts;
    // Both start at the lowest value, so the first part begins at the first entry.
    long long index = std::numeric_limits<long long>::min();
    long long id = std::numeric_limits<long long>::min();
    for (;;)
    {
        char sql[256];
        // Continues after a known entry instead of skipping a number of rows, so entries that
        // betweenParts removes do not shift the next part. With two rows per part and entries
        // (index, id) of (0, 5), (0, 9), (1, 3), the first part ends at (0, 9) and the second asks
        // for an index above 0, or index 0 with an id above 9, and gets (1, 3).
        std::snprintf(sql, sizeof sql,
                      "SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID = %d AND (PLAY_INDEX > %lld OR (PLAY_INDEX = %lld "
                      "AND ID > %lld)) ORDER BY PLAY_INDEX ASC, ID ASC LIMIT %d;",
                      playlistId, index, index, id, rowsPerPart);
        CppSQLite3Table part = m_db.getTable(sql);
        const int rows = part.numRows();
        if (rows > 0)
        {
            part.setRow(rows - 1);
            index = std::atoll(part.getStringField("PLAY_INDEX", "0"));
            id = std::atoll(part.getStringField("ID", "0"));
        }
        parts.push_back(std::move(part));
        // A part that is not full is the last one. When the count divides evenly, one more, empty
        // part is read: four entries in parts of two take three queries. betweenParts is not
        // called after the last part.
        if (rows < rowsPerPart)
            break;
        if (betweenParts)
            betweenParts();
    }
    return CppSQLite3Table::Joined(std::move(parts));
}

// The names come from the statement, not from a row, so they are there even when the view is
// empty.
std::vector<std::wstring> Library::GetPlaylistViewColumns()
{
    std::vector<std::wstring> names;
    CppSQLite3Statement select = m_db.compileStatement("SELECT * FROM PLAYLISTVIEW");
    CppSQLite3Query query = select.execQuery();
    for (int column = 0; column < query.numFields(); ++column)
        names.push_back(FromUtf8(query.fieldName(column)));
    return names;
}

} // namespace Sonvia::Services
