#include "Library.h"

#include "CppSQLite3Exception.h"
#include "FileSystemPath.h"
#include "LibraryText.h"
#include "helpers/CoreLog.h"

#include <cstdint>
#include <cstdio>

namespace Sonvia::Services
{

using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

namespace
{

// In the order of the Statement enumeration. A location is looked up among
// the rows that equal it but for ASCII letter case (songs through an index
// that folds case so) and taken only as sonvia::SameLocation tells: a file's
// path as written, a web location's scheme and host in any case. Names of
// albums, artists and genres are found in any ASCII letter case.
const char* const StatementTexts[] = {
    "INSERT INTO ALBUM (NAME) VALUES (?);",
    "INSERT INTO ARTIST (NAME) VALUES (?);",
    "INSERT INTO GENRE (NAME) VALUES (?);",
    "INSERT INTO REFERRER (LOCATION) VALUES (?);",
    ("INSERT INTO SKIN (NAME, LOCATION, UUID, SHARED, LIVE, DESCRIPTION, AUTHOR, ORIGINALUUID, THUMBNAIL, REFERRER_ID) "
     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
    "SELECT ID, NAME, LOCATION FROM SONG WHERE LOCATION = ? COLLATE NOCASE;",
    "SELECT * FROM SKIN WHERE LOCATION = ? COLLATE NOCASE;",
    "SELECT LOCATION FROM SKIN WHERE ID=?",
    "SELECT LOCATION FROM SONG WHERE ID=?",
    "SELECT ID FROM ALBUM WHERE LOWER(NAME)=LOWER(?);",
    "SELECT ID FROM ARTIST WHERE LOWER(NAME)=LOWER(?);",
    "SELECT ID FROM GENRE WHERE LOWER(NAME)=LOWER(?);",
    "SELECT ID, LOCATION FROM REFERRER WHERE LOCATION = ? COLLATE NOCASE;",
    "SELECT ID, LOCATION FROM SONG WHERE LOCATION = ? COLLATE NOCASE;",
    "SELECT ID, LOCATION FROM SKIN WHERE LOCATION = ? COLLATE NOCASE;",
    "INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (?, ?, ?, ?);",
    "SELECT ID FROM SONG WHERE ITUNES_TRACK_ID=?;",
    "DELETE FROM SKIN WHERE ID = ?;",
    "UPDATE PLAYLIST_ENTRY SET SKIN_ID = 0 WHERE SKIN_ID = ?;",
    "UPDATE PLAYLIST_ENTRY SET SKIN_ID = ? WHERE SKIN_ID = ?;",
    "UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = ? WHERE ID = ?;",
    "UPDATE SKIN SET SHARED = ? WHERE ID = ?;",
    "UPDATE SONG SET PROTECTED = ? WHERE ID = ?;",
};

} // namespace

Library::Library(const std::wstring& databasePath, LibraryServices services)
    : m_databasePath(databasePath), m_services(std::move(services))
{
    static_assert(sizeof StatementTexts / sizeof StatementTexts[0] == StatementCount, "one text per statement");
}

Library::~Library() = default;

void Library::BeginSession()
{
    if (++m_sessionCount != 1)
        return;
    try
    {
        for (int which = 0; which < StatementCount; ++which)
            m_statements[which] = m_db.compileStatement(StatementTexts[which]);
    }
    catch (const CppSQLite3Exception&)
    {
        // Leave no half-open session behind: the next one compiles again.
        EndSession();
        throw;
    }
}

void Library::EndSession()
{
    if (m_sessionCount <= 0)
        return;
    if (--m_sessionCount != 0)
        return;
    for (CppSQLite3Statement& statement : m_statements)
    {
        try
        {
            statement.finalize();
        }
        catch (const CppSQLite3Exception&)
        {
            // A finalize reports the last step's error, which was seen then.
        }
    }
}

void Library::Close()
{
    m_db.close();
}

std::unique_ptr<Library> Library::OpenAnotherConnection() const
{
    LibraryServices services = m_services;
    services.readPackage = nullptr;
    services.startsTheProgram = false;
    auto other = std::make_unique<Library>(m_databasePath, std::move(services));
    other->m_songColumns = m_songColumns;
    other->m_skinColumns = m_skinColumns;
    other->m_db.setBusyTimeout(other->m_services.busyTimeoutMs);
    other->m_db.open(sonvia::PathBytes(m_databasePath).c_str());
    other->m_db.execDML("PRAGMA synchronous = OFF; PRAGMA count_changes = 0;");
    return other;
}

const char* Library::GetName()
{
    return "Library Manager";
}

std::wstring Library::CleanText(const std::wstring& text)
{
    std::wstring cleaned;
    cleaned.reserve(text.length());
    for (wchar_t character : text)
    {
        if (static_cast<std::uint32_t>(character) != 0xFFFF)
            cleaned += character;
    }
    return cleaned;
}

void Library::LogError(const std::wstring& text)
{
    Helpers::CoreLog::LogError(text);
}

void Library::DeleteRow(const std::wstring& table, long id)
{
    // Only the program's own tables may be named here.
    if (table != L"SONG" && table != L"PLAYLIST" && table != L"PLAYLIST_ENTRY")
        return;
    char sql[96];
    std::snprintf(sql, sizeof sql, "DELETE FROM %s WHERE ID = '%ld';", ToUtf8(table).c_str(), id);
    try
    {
        m_db.execDML(sql);
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

} // namespace Sonvia::Services
