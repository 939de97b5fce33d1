// Albums, artists, genres and referrers: rows of one unique text, found
// case-insensitively (ASCII letters only, as SQLite's LOWER folds them).
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "LibraryText.h"

#include <cstdio>

namespace Sonvia::Services
{

using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

int Library::FindNameId(Statement find, const std::wstring& text)
{
    CppSQLite3Statement& statement = Prepared(find);
    statement.bind(1, ToUtf8(text).c_str());
    int id = -1;
    {
        CppSQLite3Query query = statement.execQuery();
        if (!query.eof())
            id = query.getIntField(0, -1);
    }
    statement.reset();
    return id;
}

int Library::GetOrAddNameId(Statement find, Statement insert, const std::wstring& text)
{
    const std::wstring cleaned = CleanText(text);
    int id = -1;
    switch (find)
    {
    case FindAlbum: id = FindAlbumId(cleaned); break;
    case FindArtist: id = FindArtistId(cleaned); break;
    case FindGenre: id = FindGenreId(cleaned); break;
    default: id = FindReferrerId(cleaned); break;
    }
    if (id != -1)
        return id;
    CppSQLite3Statement& statement = Prepared(insert);
    statement.bind(1, ToUtf8(cleaned).c_str());
    statement.execDML();
    statement.reset();
    return static_cast<int>(m_db.lastRowId());
}

std::wstring Library::GetNameById(const char* sqlFormat, int id)
{
    char sql[96];
    std::snprintf(sql, sizeof sql, sqlFormat, static_cast<long>(id));
    CppSQLite3Query query = m_db.execQuery(sql);
    if (query.eof())
        return std::wstring();
    return FromUtf8(query.getStringField(0, ""));
}

int Library::FindAlbumId(const std::wstring& name)
{
    return FindNameId(FindAlbum, name);
}

int Library::FindArtistId(const std::wstring& name)
{
    return FindNameId(FindArtist, name);
}

int Library::FindGenreId(const std::wstring& name)
{
    return FindNameId(FindGenre, name);
}

int Library::FindReferrerId(const std::wstring& location)
{
    return FindNameId(FindReferrer, location);
}

int Library::GetOrAddAlbumId(const std::wstring& name)
{
    return GetOrAddNameId(FindAlbum, InsertAlbum, name);
}

int Library::GetOrAddArtistId(const std::wstring& name)
{
    return GetOrAddNameId(FindArtist, InsertArtist, name);
}

int Library::GetOrAddGenreId(const std::wstring& name)
{
    return GetOrAddNameId(FindGenre, InsertGenre, name);
}

int Library::GetOrAddReferrerId(const std::wstring& location)
{
    return GetOrAddNameId(FindReferrer, InsertReferrer, location);
}

std::wstring Library::GetAlbumName(int albumId)
{
    return GetNameById("SELECT NAME FROM ALBUM WHERE ID='%ld';", albumId);
}

std::wstring Library::GetArtistName(int artistId)
{
    return GetNameById("SELECT NAME FROM ARTIST WHERE ID='%ld';", artistId);
}

std::wstring Library::GetGenreName(int genreId)
{
    return GetNameById("SELECT NAME FROM GENRE WHERE ID='%ld';", genreId);
}

std::wstring Library::GetReferrerLocation(int referrerId)
{
    return GetNameById("SELECT LOCATION FROM REFERRER WHERE ID='%ld';", referrerId);
}

} // namespace Sonvia::Services
