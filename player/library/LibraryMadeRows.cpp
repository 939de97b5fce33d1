// The rows a writer made, found by the ids above its marks, and their removal.
#include "Library.h"

#include "CppSQLite3Query.h"
#include "CppSQLite3Statement.h"
#include "LibraryText.h"

namespace Sonvia::Services
{
using LibraryText::ToUtf8;

namespace
{

// Ties a table's enum value to its SQL name and to the column whose text identifies a row, so the
// methods below can build their SQL from one list.
struct TableText
{
    Library::RowTable table;
    const char* name;
    const char* key;
};

// In the order a removal takes them: what holds names before the names.
constexpr TableText Tables[Library::RowTableCount] = {
    {Library::RowTable::Playlist, "PLAYLIST", "NAME"}, {Library::RowTable::Song, "SONG", "LOCATION"},
    {Library::RowTable::Skin, "SKIN", "LOCATION"},     {Library::RowTable::Album, "ALBUM", "NAME"},
    {Library::RowTable::Artist, "ARTIST", "NAME"},     {Library::RowTable::Genre, "GENRE", "NAME"},
    {Library::RowTable::Referrer, "REFERRER", "LOCATION"},
};

const TableText& TextOf(Library::RowTable table)
{
    // The enum value is used as the index, so Tables must list its rows in the order of the
    // RowTable numbers. Moving a row in one means moving it in the other.
    return Tables[static_cast<int>(table)];
}

} // namespace

const char* Library::RowTableName(RowTable table)
{
    return TextOf(table).name;
}

// The comparison is exact, upper case included. When no name fits, `table` keeps its old value.
bool Library::RowTableNamed(const std::string& name, RowTable& table)
{
    for (const TableText& text : Tables)
    {
        if (name == text.name)
        {
            table = text.table;
            return true;
        }
    }
    return false;
}

// One statement for all tables: a writer asks at every step.
Library::RowMarks Library::MarkRows()
{
    // Builds "SELECT (SELECT MAX(ID) FROM PLAYLIST), (SELECT MAX(ID) FROM SONG), ...", which gives
    // one row with a column per table. The address test leaves out the comma before the first.
    std::string sql = "SELECT ";
    for (const TableText& text : Tables)
        sql += std::string(&text == Tables ? "" : ", ") + "(SELECT MAX(ID) FROM " + text.name + ")";
    CppSQLite3Query query = m_db.execQuery((sql + ";").c_str());
    RowMarks marks{};
    // MAX over an empty table is null and becomes 0, so any positive id added later lies above the
    // mark.
    for (int table = 0; table < RowTableCount; ++table)
        marks[table] = query.eof() ? 0 : query.getInt64Field(table, 0);
    return marks;
}

// A row counts as made when its id is above its table's mark, whoever inserted it: with a mark of
// 41 for SONG, songs 42 and 43 are returned and 41 is not. The marks must come from MarkRows,
// taken before the writing began.
std::vector<Library::MadeRow> Library::RowsMadeSince(const RowMarks& marks)
{
    std::string sql;
    for (const TableText& text : Tables)
    {
        if (!sql.empty())
            sql += " UNION ALL ";
        sql += "SELECT " + std::to_string(static_cast<int>(text.table)) + ", ID, " + text.key + " FROM " + text.name +
               " WHERE ID > " + std::to_string(marks[static_cast<int>(text.table)]);
    }
    std::vector<MadeRow> made;
    for (CppSQLite3Query query = m_db.execQuery((sql + ";").c_str()); !query.eof(); query.nextRow())
        made.push_back(MadeRow{static_cast<RowTable>(query.getIntField(0, 0)), query.getInt64Field(1, 0),
                               query.getStringField(2, "")});
    return made;
}

// Gives the form in which a text is compared with a stored key. A song's location is normalised
// before it is cleaned, a skin's is only converted to UTF-8, and the other tables' names are only
// cleaned.
std::string Library::StoredKey(RowTable table, const std::wstring& text)
{
    switch (table)
    {
    case RowTable::Song:
        return ToUtf8(CleanText(NormalLocation(text)));
    case RowTable::Skin:
        return ToUtf8(text);
    default:
        return ToUtf8(CleanText(text));
    }
}

bool Library::IsSongOfPlaylist(long long songId, long long playlistId)
{
    CppSQLite3Statement select =
        m_db.compileStatement("SELECT 1 FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = ? AND SONG_ID = ? LIMIT 1;");
    // The playlist is the first placeholder, the reverse of the parameter order.
    select.bind(1, playlistId);
    select.bind(2, songId);
    return !select.execQuery().eof();
}

bool Library::RemoveMadeRow(const MadeRow& row)
{
    const TableText& text = TextOf(row.table);
    {
        // The id alone is not enough: the row must still carry the key it was listed with, or it
        // is left in place and the result is false. Table and column names cannot be bound, so
        // they come from Tables, while the values are bound.
        const std::string sql = std::string("SELECT 1 FROM ") + text.name + " WHERE ID = ? AND " + text.key + " = ?;";
        CppSQLite3Statement select = m_db.compileStatement(sql.c_str());
        select.bind(1, row.id);
        select.bind(2, row.key.c_str());
        if (select.execQuery().eof())
            return false;
    }
    // Returns the number of rows changed. The single bind also serves the statements that use ?1
    // more than once.
    const auto run = [this, &row](const char* sql) {
        CppSQLite3Statement statement = m_db.compileStatement(sql);
        statement.bind(1, row.id);
        return statement.execDML();
    };
    switch (row.table)
    {
    case RowTable::Playlist:
        // Entries go before their playlist, and the result depends only on the playlist row
        // itself.
        run("DELETE FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = ?;");
        return run("DELETE FROM PLAYLIST WHERE ID = ?;") > 0;
    case RowTable::Song:
        run("DELETE FROM PLAYLIST_ENTRY WHERE SONG_ID = ?;");
        return run("DELETE FROM SONG WHERE ID = ?;") > 0;
    case RowTable::Skin:
        // Entries lose the skin but stay, so the playlist keeps its songs.
        run("UPDATE PLAYLIST_ENTRY SET SKIN_ID = 0 WHERE SKIN_ID = ?;");
        return run("DELETE FROM SKIN WHERE ID = ?;") > 0;
    case RowTable::Album:
        // A name still used by a song is kept and the result is false. Songs must therefore be
        // removed first, which is the order of Tables.
        return run("DELETE FROM ALBUM WHERE ID = ?1 AND NOT EXISTS (SELECT 1 FROM SONG WHERE ALBUM_ID = ?1);") > 0;
    case RowTable::Artist:
        return run("DELETE FROM ARTIST WHERE ID = ?1 AND NOT EXISTS (SELECT 1 FROM SONG WHERE ARTIST_ID = ?1);") > 0;
    case RowTable::Genre:
        return run("DELETE FROM GENRE WHERE ID = ?1 AND NOT EXISTS (SELECT 1 FROM SONG WHERE GENRE_ID = ?1);") > 0;
    // Skins refer to referrers as well, so both tables must be free of the id.
    case RowTable::Referrer:
        return run("DELETE FROM REFERRER WHERE ID = ?1 AND NOT EXISTS (SELECT 1 FROM SONG WHERE REFERRER_ID = ?1) "
                   "AND NOT EXISTS (SELECT 1 FROM SKIN WHERE REFERRER_ID = ?1);") > 0;
    }
    return false;
}

} // namespace Sonvia::Services
