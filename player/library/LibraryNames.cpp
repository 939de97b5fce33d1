// Albums, artists, genres and referrers: rows of one unique text. A name is
// found in any ASCII letter case; a location (a referrer's, and a song's or
// an Echoverse's) as sonvia::SameLocation tells.
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "LibraryText.h"
#include "WebLocation.h"

#include <cstdio>

namespace Sonvia::Services
{

using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

// Runs a prepared lookup with the text as its one parameter and gives column 0 of the first row,
// or -1 when no row fits. The text is searched as it comes, so callers who want the stored form
// clean it first, as GetOrAddNameId does.
int Library::FindNameId(Statement find, const std::wstring& text)
{
    CppSQLite3Statement& statement = Prepared(find);
    statement.bind(1, ToUtf8(text).c_str());
    int id = -1;
    {
        // The inner block ends the query before the reset below; the id is copied out by then.
        CppSQLite3Query query = statement.execQuery();
        if (!query.eof())
            id = query.getIntField(0, -1);
    }
    statement.reset();
    return id;
}

// Gives a live query standing on the first row whose location truly matches, or at its end when
// none does. The query runs on the shared prepared statement, so the caller has to let it go and
// then reset that statement, as FindLocationId does.
CppSQLite3Query Library::QueryByLocation(Statement select, const std::wstring& location)
{
    CppSQLite3Statement& statement = Prepared(select);
    statement.reset();
    const std::string bytes = ToUtf8(location);
    statement.bind(1, bytes.c_str());
    CppSQLite3Query query = statement.execQuery();
    // The rows equal the location but for ASCII letter case: few, mostly one.
    if (!query.eof())
    {
        // The column is found by name, so each select used here has to return a LOCATION column,
        // even where the caller wants only the id in column 0.
        const int column = query.fieldIndex("LOCATION");
        while (!query.eof() && !sonvia::SameLocation(std::string_view(query.getStringField(column, "")), bytes))
            query.nextRow();
    }
    return query;
}

int Library::FindLocationId(Statement find, const std::wstring& location)
{
    int id = -1;
    {
        CppSQLite3Query query = QueryByLocation(find, location);
        if (!query.eof())
            id = query.getIntField(0, -1);
    }
    Prepared(find).reset();
    return id;
}

// Cleans the text first, so that a name is looked up in the form it would be stored in; otherwise
// a repeated uncleaned name could miss its own row and be added twice.
int Library::GetOrAddNameId(Statement find, Statement insert, const std::wstring& text)
{
    const std::wstring cleaned = CleanText(text);
    int id = -1;
    // Each find goes through its own method because names and locations compare differently;
    // whatever is not album, artist or genre is taken as a referrer.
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
    // Has to be read right after the insert: it is the row id of the connection's last insert,
    // whatever table that was.
    return static_cast<int>(m_db.lastRowId());
}

// The format has to hold exactly one %ld and select the wanted text as column 0. An unknown id
// gives an empty text, the same as a row whose text is empty.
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
    return FindLocationId(FindReferrer, location);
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
