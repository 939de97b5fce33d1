// Songs: adding, updating, finding and reading them back as metadata records.
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "LibrarySchema.h"
#include "LibraryText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Sonvia::Services
{

using API::MetaMap;
using API::Metadata_Type;
using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

namespace
{

wxString NormalLocation(const wxString& location)
{
    wxString normal = location;
    normal.Replace("\\", "/");
    return normal;
}

std::string SelectSongById(int songId)
{
    char sql[64];
    std::snprintf(sql, sizeof sql, "SELECT * FROM SONG WHERE ID = '%ld'", static_cast<long>(songId));
    return sql;
}

wxString DecimalText(int value)
{
    return wxString::Format("%ld", static_cast<long>(value));
}

} // namespace

bool Library::IsSongColumn(const wxString& name) const
{
    for (const wxString& column : m_songColumns)
    {
        if (column == name)
            return true;
    }
    return false;
}

// Names become ids: ALBUM, ARTIST and GENRE turn into their *_ID entries,
// REFERRER into REFERRER_ID.
void Library::PrepareRecord(MetaMap& record, bool referrerDefaultsToZero)
{
    auto name = record.find(API::NAME);
    if (name != record.end() && m_services.unescapeLocation)
        name->second = m_services.unescapeLocation(name->second);

    struct Family
    {
        Metadata_Type text;
        Metadata_Type id;
        int (Library::*getOrAdd)(const wxString&);
    };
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
        const wxString text = found->second;
        record.erase(found);
        if (!text.empty())
            record[family.id] = DecimalText((this->*family.getOrAdd)(text));
    }

    auto referrer = record.find(API::REFERRER);
    if (referrer == record.end())
    {
        if (referrerDefaultsToZero)
            record[API::REFERRER_ID] = "0";
        return;
    }
    const wxString text = referrer->second;
    record.erase(referrer);
    if (!text.empty())
        record[API::REFERRER_ID] = DecimalText(GetOrAddReferrerId(text));
    else if (referrerDefaultsToZero)
        record[API::REFERRER_ID] = "0";
}

int Library::AddSong(const wxString& location, MetaMap& record, bool addToLibrary)
{
    const wxString normal = NormalLocation(location);
    {
        int existing = 0;
        {
            CppSQLite3Query query = QuerySongByLocation(normal);
            if (!query.eof())
                existing = query.getIntField(0, 0);
        }
        // A pending row would keep the file locked against the other connection.
        Prepared(SelectSongByLocation).reset();
        if (existing != 0)
            return existing;
    }

    PrepareRecord(record, true);

    std::string columns;
    std::string placeholders;
    std::vector<std::string> values;
    for (const auto& entry : record)
    {
        if (entry.first == API::LOCATION)
            continue;
        const wxString name = MetaMap::GetNameFromType(entry.first);
        if (name.empty() || !IsSongColumn(name))
            continue;
        columns += ", ";
        columns += name.utf8_str();
        placeholders += ", ?";
        values.push_back(ToUtf8(CleanText(entry.second)));
    }

    const std::string sql = "INSERT INTO SONG (LOCATION" + columns + ") VALUES (?" + placeholders + ");";
    CppSQLite3Statement insert = m_db.compileStatement(sql.c_str());
    insert.bind(1, ToUtf8(CleanText(normal)).c_str());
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

bool Library::UpdateSong(const wxString& location, MetaMap& record)
{
    const wxString normal = NormalLocation(location);
    const int songId = FindSongId(normal, true);
    if (songId < 1)
        return false;

    PrepareRecord(record, false);
    for (const auto& entry : record)
    {
        if (!IsSongColumn(MetaMap::GetNameFromType(entry.first)))
            throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid field name requested");
    }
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
        assignments += MetaMap::GetNameFromType(entry.first).utf8_str();
        assignments += " = ?";
        values.push_back(ToUtf8(CleanText(entry.second)));
    }
    if (assignments.empty())
        return false;

    char where[48];
    std::snprintf(where, sizeof where, " WHERE ID = '%ld';", static_cast<long>(songId));
    const std::string sql = "UPDATE SONG SET " + assignments + where;
    CppSQLite3Statement update = m_db.compileStatement(sql.c_str());
    for (size_t index = 0; index < values.size(); ++index)
        update.bind(static_cast<int>(index) + 1, values[index].c_str());
    update.execDML();
    return true;
}

bool Library::IsSongModified(const wxString& location, const MetaMap& record)
{
    const int songId = FindSongId(NormalLocation(location), true);
    if (songId < 1)
        return false;
    CppSQLite3Query query = m_db.execQuery(SelectSongById(songId).c_str());
    if (query.eof())
        return false;
    for (const auto& entry : record)
    {
        const std::string name(MetaMap::GetNameFromType(entry.first).utf8_str());
        const wxString stored = FromUtf8(query.fieldValue(name.c_str()));
        if (stored != entry.second)
            return true;
    }
    return false;
}

int Library::FindSongId(const wxString& location, bool alreadyNormal)
{
    const wxString normal = alreadyNormal ? location : NormalLocation(location);
    return FindNameId(FindSong, normal);
}

CppSQLite3Query Library::QuerySongByLocation(const wxString& location)
{
    CppSQLite3Statement& statement = Prepared(SelectSongByLocation);
    statement.reset();
    statement.bind(1, ToUtf8(location).c_str());
    return statement.execQuery();
}

wxString Library::GetSongLocation(int songId)
{
    CppSQLite3Statement& statement = Prepared(SelectSongLocation);
    statement.bind(1, songId);
    wxString location;
    {
        CppSQLite3Query query = statement.execQuery();
        if (!query.eof())
            location = FromUtf8(query.getStringField(0, ""));
    }
    statement.reset();
    return location;
}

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

bool Library::GetSongMetadata(const wxString& location, MetaMap& record)
{
    const int songId = FindSongId(NormalLocation(location), true);
    if (songId < 1)
        return false;
    CppSQLite3Query query = m_db.execQuery(SelectSongById(songId).c_str());
    if (query.eof())
        return false;
    for (int column = 0; column < query.numFields(); ++column)
    {
        if (query.fieldIsNull(column))
            continue;
        const int type = MetaMap::GetTypeFromName(FromUtf8(query.fieldName(column)));
        if (type < 0)
            continue;
        const char* text = query.fieldValue(column);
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

CppSQLite3Table Library::GetSongTable()
{
    return m_db.getTable("SELECT * FROM SONGVIEW;");
}

void Library::DeleteSong(int songId)
{
    DeleteRow("SONG", songId);
}

} // namespace Sonvia::Services
