// Songs: adding, updating, finding and reading them back as metadata records.
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "LibrarySchema.h"
#include "LibraryText.h"
#include "helpers/UriText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Sonvia::Services
{

using API::MetaMap;
using API::Metadata_Type;
using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

// Turns backslashes into slashes, so "C:\Music\a.mp3" becomes "C:/Music/a.mp3". Songs are stored
// and searched in this form; a location that skips this step could miss its row.
std::wstring Library::NormalLocation(const std::wstring& location)
{
    std::wstring normal = location;
    for (wchar_t& character : normal)
    {
        if (character == L'\\')
            character = L'/';
    }
    return normal;
}

namespace
{

// For one song's whole row; callers read its columns by name or by looking up their types.
std::string SelectSongById(int songId)
{
    char sql[64];
    std::snprintf(sql, sizeof sql, "SELECT * FROM SONG WHERE ID = '%ld'", static_cast<long>(songId));
    return sql;
}

std::wstring DecimalText(int value)
{
    return std::to_wstring(static_cast<long>(value));
}

// A web address ("scheme://..."), which carries its characters escaped.
bool IsAddress(const std::wstring& text)
{
    const Helpers::UriParts parts = Helpers::UriParts::Parse(ToUtf8(text));
    return parts.hasScheme && parts.scheme.size() > 1 && parts.hasAuthority;
}

// The file name without its extension, as a song without a title is named.
std::wstring BaseName(const std::wstring& location)
{
    const std::wstring path = FromUtf8(Helpers::UriParts::Parse(ToUtf8(location)).path);
    const std::wstring file = path.substr(path.find_last_of(L'/') + 1);
    const size_t dot = file.find_last_of(L'.');
    return dot == std::wstring::npos || dot == 0 ? file : file.substr(0, dot);
}

// Escapes decoded; the text as it is when they make no UTF-8.
std::wstring Unescaped(const std::wstring& text)
{
    std::wstring decoded;
    return Helpers::TryFromUtf8(Helpers::PercentDecode(ToUtf8(text)), decoded) ? decoded : text;
}

} // namespace

// Looks for an exact match, letter case included. AddSong and UpdateSong put column names straight
// into their SQL, where they cannot be bound as values, so this check decides which names may get
// there.
bool Library::IsSongColumn(const std::wstring& name) const
{
    for (const std::wstring& column : m_songColumns)
    {
        if (column == name)
            return true;
    }
    return false;
}


// Names become ids: ALBUM, ARTIST and GENRE turn into their *_ID entries,
// REFERRER into REFERRER_ID. Only a name that is a web address, or was made
// from the song's web address, is unescaped: a title such as
// "Intro: Overture" is no location (read as one, "Intro:" would be its scheme).
void Library::PrepareRecord(MetaMap& record, bool referrerDefaultsToZero, const std::wstring& location)
{
    auto name = record.find(API::NAME);
    if (name != record.end() && m_services.unescapeLocation)
    {
        // For a song whose web address ends in "/My%20Song.mp3", the name "My%20Song" equals the
        // base name and becomes "My Song". For a file on disk the same name stays as it is, since
        // there the percent sign may really belong to it.
        if (IsAddress(name->second))
            name->second = m_services.unescapeLocation(name->second);
        else if (!name->second.empty() && IsAddress(location) && name->second == BaseName(location))
            name->second = Unescaped(name->second);
    }

    struct Family
    {
        Metadata_Type text;
        Metadata_Type id;
        int (Library::*getOrAdd)(const std::wstring&);
    };
    // Each row pairs a text entry with its id entry and the method that finds or makes that id;
    // another family of names needs only another row here.
    const Family families[] = {
        {API::ALBUM, API::ALBUM_ID, &Library::GetOrAddAlbumId},
        {API::ARTIST, API::ARTIST_ID, &Library::GetOrAddArtistId},
        {API::GENRE, API::GENRE_ID, &Library::GetOrAddGenreId},
    };
    for (const Family& family : families)
    {
        auto found = record.find(family.text);
        if (found == record.end())
            continue;
        // Copied first, because the erase makes the iterator useless. The text entry goes even
        // when it is empty, but then no id is set, so an update does not touch the stored one.
        const std::wstring text = found->second;
        record.erase(found);
        if (!text.empty())
            record[family.id] = DecimalText((this->*family.getOrAdd)(text));
    }

    auto referrer = record.find(API::REFERRER);
    if (referrer == record.end())
    {
        // AddSong asks for the zero so that a new row has a definite value. UpdateSong does not,
        // so a record that says nothing of a referrer keeps the one stored.
        if (referrerDefaultsToZero)
            record[API::REFERRER_ID] = L"0";
        return;
    }
    const std::wstring text = referrer->second;
    record.erase(referrer);
    if (!text.empty())
        record[API::REFERRER_ID] = DecimalText(GetOrAddReferrerId(text));
    else if (referrerDefaultsToZero)
        record[API::REFERRER_ID] = L"0";
}

// Returns the id of the song at this location, adding it when it is new. A known song is returned
// as it is: the record is not written to it, and it is not put into the library playlist again. An
// insert that changes no row gives 0. For a new song the caller's record is changed, its names
// being replaced by ids.
int Library::AddSong(const std::wstring& location, MetaMap& record, bool addToLibrary)
{
    const std::wstring normal = NormalLocation(location);
    {
        int existing = 0;
        {
            // The block ends the query before the statement is reset below.
            CppSQLite3Query query = QuerySongByLocation(normal);
            if (!query.eof())
                existing = query.getIntField(0, 0);
        }
        // A pending row would keep the file locked against the other connection.
        Prepared(SelectSongByLocation).reset();
        if (existing != 0)
            return existing;
    }

    // Comes only after the check for a known song, so that adding a song twice makes no album,
    // artist, genre or referrer rows for nothing.
    PrepareRecord(record, true, normal);

    std::string columns;
    std::string placeholders;
    std::vector<std::string> values;
    for (const auto& entry : record)
    {
        // The location is always the first column of the insert, in its normal form; taking it
        // from the record as well would name the column twice.
        if (entry.first == API::LOCATION)
            continue;
        const std::wstring name = MetaMap::GetNameFromType(entry.first);
        // Entries without a column in SONG are passed over quietly here, whereas UpdateSong
        // refuses them with an exception.
        if (name.empty() || !IsSongColumn(name))
            continue;
        // Column, placeholder and value are added together, so the three stay in step. With NAME
        // and ALBUM_ID the text becomes "INSERT INTO SONG (LOCATION, NAME, ALBUM_ID) VALUES (?, ?,
        // ?);".
        columns += ", ";
        columns += ToUtf8(name);
        placeholders += ", ?";
        values.push_back(ToUtf8(CleanText(entry.second)));
    }

    const std::string sql = "INSERT INTO SONG (LOCATION" + columns + ") VALUES (?" + placeholders + ");";
    CppSQLite3Statement insert = m_db.compileStatement(sql.c_str());
    insert.bind(1, ToUtf8(CleanText(normal)).c_str());
    // Parameters count from 1 and the first is the location, so value 0 goes to parameter 2.
    for (size_t index = 0; index < values.size(); ++index)
        insert.bind(static_cast<int>(index) + 2, values[index].c_str());
    if (insert.execDML() == 0)
        return 0;
    insert.finalize();

    const int songId = FindSongId(normal, true);
    if (addToLibrary)
        AppendPlaylistEntry(LibrarySchema::LibraryPlaylistId, songId, 0);
    return songId;
}

// Returns true only when a row was written; false stands for an unknown song as well as for a
// record that changes nothing. The record is altered on the way, its names becoming ids, and may
// add rows for new names even when the song itself stays the same.
bool Library::UpdateSong(const std::wstring& location, MetaMap& record)
{
    const std::wstring normal = NormalLocation(location);
    const int songId = FindSongId(normal, true);
    if (songId < 1)
        return false;

    PrepareRecord(record, false, normal);
    // All names are checked before any is used, so a wrong one throws before the song is changed.
    // This has to follow PrepareRecord, which replaces the text entries with their id entries.
    for (const auto& entry : record)
    {
        if (!IsSongColumn(MetaMap::GetNameFromType(entry.first)))
            throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid field name requested");
    }
    // By now the record holds ids, so ids are compared with the ids stored in the row.
    if (!IsSongModified(location, record))
        return false;

    std::string assignments;
    std::vector<std::string> values;
    for (const auto& entry : record)
    {
        if (entry.first == API::LOCATION)
            continue;
        if (!assignments.empty())
            assignments += ", ";
        assignments += ToUtf8(MetaMap::GetNameFromType(entry.first));
        assignments += " = ?";
        values.push_back(ToUtf8(CleanText(entry.second)));
    }
    // Happens when the record held nothing but a location, which an update does not change.
    if (assignments.empty())
        return false;

    char where[48];
    std::snprintf(where, sizeof where, " WHERE ID = '%ld';", static_cast<long>(songId));
    const std::string sql = "UPDATE SONG SET " + assignments + where;
    CppSQLite3Statement update = m_db.compileStatement(sql.c_str());
    // The song id stands in the text, so the values begin at parameter 1, not at 2 as in AddSong.
    for (size_t index = 0; index < values.size(); ++index)
        update.bind(static_cast<int>(index) + 1, values[index].c_str());
    update.execDML();
    return true;
}

// Compares each entry as text with the column of the same name and stops at the first difference.
// The record has to be prepared already, with ids in place of names. An unknown song gives false,
// just as an unchanged one does.
bool Library::IsSongModified(const std::wstring& location, const MetaMap& record)
{
    const int songId = FindSongId(NormalLocation(location), true);
    if (songId < 1)
        return false;
    CppSQLite3Query query = m_db.execQuery(SelectSongById(songId).c_str());
    if (query.eof())
        return false;
    for (const auto& entry : record)
    {
        const std::string name = ToUtf8(MetaMap::GetNameFromType(entry.first));
        const std::wstring stored = FromUtf8(query.fieldValue(name.c_str()));
        if (stored != entry.second)
            return true;
    }
    return false;
}

// Gives -1 when there is no such song. Pass true only for a location that has been through
// NormalLocation; with false that is done here.
int Library::FindSongId(const std::wstring& location, bool alreadyNormal)
{
    const std::wstring normal = alreadyNormal ? location : NormalLocation(location);
    return FindLocationId(FindSong, normal);
}

// Expects the normal form of the location. The caller ends the query and then resets
// SelectSongByLocation, as AddSong does.
CppSQLite3Query Library::QuerySongByLocation(const std::wstring& location)
{
    return QueryByLocation(SelectSongByLocation, location);
}

// Gives an empty text for an unknown id.
std::wstring Library::GetSongLocation(int songId)
{
    CppSQLite3Statement& statement = Prepared(SelectSongLocation);
    statement.bind(1, songId);
    std::wstring location;
    {
        CppSQLite3Query query = statement.execQuery();
        if (!query.eof())
            location = FromUtf8(query.getStringField(0, ""));
    }
    statement.reset();
    return location;
}

// A database error is swallowed, so the caller cannot tell whether the value was stored.
void Library::SetSongProtected(int songId, int isProtected)
{
    try
    {
        CppSQLite3Statement& statement = Prepared(UpdateSongProtected);
        statement.reset();
        statement.bind(1, isProtected);
        statement.bind(2, songId);
        statement.execDML();
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

// The way back from PrepareRecord: the row's ids are turned into names again. Entries already in
// the record stay unless a column of the row overwrites them, so start with an empty record to get
// the song alone. False means the song was not found and the record is untouched.
bool Library::GetSongMetadata(const std::wstring& location, MetaMap& record)
{
    const int songId = FindSongId(NormalLocation(location), true);
    if (songId < 1)
        return false;
    CppSQLite3Query query = m_db.execQuery(SelectSongById(songId).c_str());
    if (query.eof())
        return false;
    for (int column = 0; column < query.numFields(); ++column)
    {
        // A NULL column makes no entry, so the caller can tell "not set" from an empty text.
        if (query.fieldIsNull(column))
            continue;
        const int type = MetaMap::GetTypeFromName(FromUtf8(query.fieldName(column)));
        // A column whose name has no metadata type is left out.
        if (type < 0)
            continue;
        const char* text = query.fieldValue(column);
        // The four id columns are stored under their text types and do not appear as ids; every
        // other column is passed on as text.
        switch (type)
        {
        case API::ARTIST_ID: record[API::ARTIST] = GetArtistName(std::atoi(text)); break;
        case API::ALBUM_ID: record[API::ALBUM] = GetAlbumName(std::atoi(text)); break;
        case API::GENRE_ID: record[API::GENRE] = GetGenreName(std::atoi(text)); break;
        case API::REFERRER_ID: record[API::REFERRER] = GetReferrerLocation(std::atoi(text)); break;
        default: record[static_cast<Metadata_Type>(type)] = FromUtf8(text); break;
        }
    }
    return true;
}

// Reads the view, not the SONG table, so its columns need not match those of GetSongMetadata. The
// rows are a copy in memory.
CppSQLite3Table Library::GetSongTable()
{
    return m_db.getTable("SELECT * FROM SONGVIEW;");
}

// Names only the SONG row; the song's playlist entries are the work of RemoveSongFromPlaylists.
void Library::DeleteSong(int songId)
{
    DeleteRow(L"SONG", songId);
}

} // namespace Sonvia::Services
