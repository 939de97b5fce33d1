// Opening "SONVIA.db": creating it, reading its version, setting a damaged
// file aside and upgrading older layouts in place after a backup copy.
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "FileSystemPath.h"
#include "LibrarySchema.h"
#include "LibraryText.h"
#include "helpers/KeepAside.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Sonvia::Services
{

namespace fs = std::filesystem;
using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

namespace
{

// Results that mean the file holds no library we can read, as opposed to a
// file we cannot reach right now (busy, locked, I/O, permissions).
bool IsUnreadable(int code)
{
    // The whole code is compared, so an extended code such as SQLITE_CORRUPT_INDEX (779) gives
    // false here. OpenFile still catches that one, because IsDamaged looks at the low byte: 779 &
    // 0xff = 11, SQLITE_CORRUPT.
    switch (code)
    {
    // A database without a VERSION table fails the version read with this general code, so it
    // counts here but not in IsDamaged.
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_EMPTY:
    case SQLITE_FORMAT:
    case SQLITE_NOTADB:
    case CppSQLite3Exception::WrapperError:
        return true;
    default:
        return false;
    }
}

// Another connection holds the lock opening needs.
bool IsBusy(int code)
{
    // SQLite keeps the primary result in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff
    // = 5, SQLITE_BUSY. WrapperError is no SQLite result, so it is ruled out by its whole value.
    const int primary = code & 0xff;
    return code != CppSQLite3Exception::WrapperError && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// Results that mean the file is damaged, wherever opening it meets them.
bool IsDamaged(int code)
{
    const int primary = code & 0xff;
    return code != CppSQLite3Exception::WrapperError && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

// Both numbers are passed to every format. One with a single placeholder ignores the second, which
// is why such callers give 0.
std::string Format(const char* format, int first, int second)
{
    // A longer result is cut at 159 characters without an error, so a new statement must fit with
    // its numbers filled in.
    char sql[160];
    std::snprintf(sql, sizeof sql, format, first, second);
    return sql;
}

// Why the file at `path` could not be opened or written, as the user can act
// on it: what is there when it is no file, else SQLite's words and the
// system's reason behind them.
std::wstring OpenFailure(const std::string& path, const CppSQLite3Exception& failure, int systemError)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return L"it is a folder, not a file";
        if (!S_ISREG(info.st_mode))
            return L"it is not a regular file";
    }
    // SQLite opens a file it may not write read-only and fails at the first write.
    if ((failure.errorCode() & 0xff) == SQLITE_READONLY && ::access(path.c_str(), W_OK) != 0)
        return L"it cannot be written (" + FromUtf8(std::strerror(errno)) + L")";
    std::wstring cause = FromUtf8(failure.errorMessage().c_str());
    if (systemError != 0)
        cause += L" (" + FromUtf8(std::strerror(systemError)) + L")";
    return cause;
}

// SQLite's companions of a database file.
const char* const CompanionSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

// Opens the file, lets OpenFile bring it to the current layout, and turns SQLite failures into
// messages for the user. The lock test comes first, as a busy file needs other advice than one
// that cannot be opened.
void Library::Initialize()
{
    GetColumnDescriptors();
    m_songColumns.clear();
    m_skinColumns.clear();

    const std::string path = sonvia::PathBytes(m_databasePath);
    std::error_code error;
    // Asked before the open, because SQLite can create a missing file, and then a new library
    // could not be told from an old one.
    const bool exists = fs::exists(path, error);
    m_db.setBusyTimeout(m_services.busyTimeoutMs);
    // The smaller value wins: with 3000 ms for opening and 1000 ms in general, the budget is 1000
    // ms.
    m_db.setBusyBudget(std::min(m_services.openingBusyTimeoutMs, m_services.busyTimeoutMs), ToUtf8(HeldMessage()));
    try
    {
        m_db.open(path.c_str());
        OpenFile(exists);
    }
    catch (const CppSQLite3Exception& failure)
    {
        m_db.endBusyBudget();
        if (IsBusy(failure.errorCode()))
            throw Exception(HeldMessage());
        throw Exception(L"The media library " + m_databasePath + L" cannot be opened: " +
                        OpenFailure(path, failure, m_db.systemError()) + L".");
    }
    // When this opening starts the program, the budget stays in force past this method, and
    // EndStart must be called to end it.
    if (!m_services.startsTheProgram)
        m_db.endBusyBudget();
}

// Reads whether the budget ran out before ending it, and ends it in either case, so a failed start
// does not leave it running.
void Library::EndStart()
{
    const bool held = m_db.busyBudgetRanOut();
    m_db.endBusyBudget();
    if (held)
        throw Exception(HeldMessage());
}

std::wstring Library::HeldMessage() const
{
    return L"The media library " + m_databasePath +
           L" is held by another program, which keeps it locked. Close that program and start SONVIA again.";
}

// Any SQLite failure leaves as such: Initialize tells a lock apart.
void Library::OpenFile(bool exists)
{
    // True once the file is one made by CreateSchema here or by SetAside. It stops the second
    // handler below from setting a brand-new library aside.
    bool fresh = !exists;
    if (!exists)
    {
        CreateSchema();
    }
    else
    {
        try
        {
            fresh = OpenExisting();
        }
        catch (const CppSQLite3Exception& failure)
        {
            // A lock, an I/O error or missing rights say nothing about the content, so the file
            // must stay where it is.
            if (!IsDamaged(failure.errorCode()))
                throw;
            SetAside(failure.GetMessage());
            fresh = true;
        }
    }

    try
    {
        FinishOpening();
    }
    catch (const CppSQLite3Exception& failure)
    {
        // Damage that only the last reads of an old file ran into.
        if (fresh || !IsDamaged(failure.errorCode()))
            throw;
        SetAside(failure.GetMessage());
        // Safe to repeat from the top, since FinishOpening clears the column lists before filling
        // them.
        FinishOpening();
    }
}

// Returns true if the old file was set aside and a new library made, false if the old file stays
// in use, upgraded or not. The newer-version test comes before anything is written, which is what
// lets its message promise an unchanged file.
bool Library::OpenExisting()
{
    int major = 0;
    int minor = 0;
    try
    {
        ReadVersion(major, minor);
    }
    catch (const CppSQLite3Exception& failure)
    {
        if (!IsUnreadable(failure.errorCode()))
            throw;
        SetAside(failure.GetMessage());
        return true;
    }
    if (major > LibrarySchema::VersionMajor)
    {
        m_db.close();
        throw Exception(L"The media library " + m_databasePath +
                        L" was written by a newer version of the program (database version " +
                        std::to_wstring(major) + L"." + std::to_wstring(minor) + L") and is left unchanged.");
    }
    // Must come before CopyBackup, which replaces the previous backup: damage found here goes to
    // OpenFile and leaves that backup alone.
    if (m_services.checkForDamage)
        CheckForDamage();
    if (minor < LibrarySchema::VersionMinor || major < LibrarySchema::VersionMajor)
    {
        CopyBackup();
        Upgrade(minor);
    }
    return false;
}

// Damage in pages the version read does not touch (songs, entries, their
// indexes) would otherwise fail every start, or every read once started.
void Library::CheckForDamage()
{
    // A sound file answers with the single row "ok"; otherwise the first row describes a problem.
    // With no row at all the verdict stays empty and counts as damage.
    std::string verdict;
    {
        CppSQLite3Query query = m_db.execQuery("PRAGMA quick_check;");
        if (!query.eof())
            verdict = query.getStringField(0, "");
    }
    // Thrown as SQLITE_CORRUPT so that IsDamaged accepts it and OpenFile sets the file aside.
    if (verdict != "ok")
        throw CppSQLite3Exception(SQLITE_CORRUPT, ("the file's check found damage: " + verdict).c_str());
}

void Library::FinishOpening()
{
    m_songColumns.clear();
    m_skinColumns.clear();
    // Upgrade does not touch the version row, so the new numbers are written only after its steps
    // have gone through.
    m_db.execDML(Format("UPDATE VERSION SET MAJOR = '%i', MINOR = '%i'", LibrarySchema::VersionMajor,
                        LibrarySchema::VersionMinor)
                     .c_str());
    // SQLite no longer waits for the disk, which is faster but can cost the file in a power
    // failure. The setting belongs to the connection, so it has to be made again after SetAside or
    // Upgrade reopens the file.
    m_db.execDML("PRAGMA synchronous = OFF; PRAGMA count_changes = 0;");
    // Runs at every opening, so the statements must tolerate indexes that exist. It has to follow
    // Upgrade, which adds columns and drops the ALBUM table together with its indexes.
    for (const char* index : LibrarySchema::CreateIndexes)
        m_db.execDML(index);
    ReadColumnNames("SELECT * FROM SONG LIMIT 1", m_songColumns);
    ReadColumnNames("SELECT * FROM SKIN LIMIT 1", m_skinColumns);
}

void Library::CreateSchema()
{
    // One transaction: a file is either a whole new library or none.
    m_db.execDML("BEGIN;");
    try
    {
        CreateSchemaStatements();
        m_db.execDML("COMMIT;");
    }
    catch (const CppSQLite3Exception&)
    {
        try
        {
            // SQLite may already have rolled back by itself, for example on a full disk, and then
            // this fails. That second error is dropped so the first one reaches the caller.
            m_db.execDML("ROLLBACK;");
        }
        catch (const CppSQLite3Exception&)
        {
        }
        throw;
    }
}

void Library::CreateSchemaStatements()
{
    for (const char* statement : LibrarySchema::CreateStatements)
        m_db.execDML(statement);
    m_db.execDML(Format("INSERT INTO PLAYLIST (ID, NAME) VALUES('%d', 'Library')", LibrarySchema::LibraryPlaylistId, 0)
                     .c_str());
    m_db.execDML(
        Format("INSERT INTO PLAYLIST (ID, NAME) VALUES('%d', 'Web Playlist')", LibrarySchema::WebPlaylistId, 0)
            .c_str());
    m_db.execDML(Format("INSERT INTO PLAYLIST (ID, NAME) VALUES('%d', 'Streaming Echoverses')",
                        LibrarySchema::StreamingPlaylistId, 0)
                     .c_str());
    // ReadVersion treats a VERSION table without a row as unreadable, so this row belongs to a
    // valid new library.
    m_db.execDML(Format("INSERT INTO VERSION (MAJOR, MINOR) VALUES('%i', '%i');", LibrarySchema::VersionMajor,
                        LibrarySchema::VersionMinor)
                     .c_str());
}

int Library::ReadVersion(int& major, int& minor)
{
    CppSQLite3Query query = m_db.execQuery("SELECT * FROM VERSION;");
    if (query.eof())
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "The version table holds no row");
    // Fields are taken by position, so MAJOR and MINOR must stay the second and third columns of
    // VERSION. A null reads as 0.
    major = query.getIntField(1, 0);
    minor = query.getIntField(2, 0);
    return major;
}

// The file is kept under a new name and a new library takes its place.
void Library::SetAside(const std::wstring& reason)
{
    // Closed before the move, or the connection would go on using the renamed file.
    m_db.close();
    const std::string path = sonvia::PathBytes(m_databasePath);
    std::error_code error;
    const std::string aside = Helpers::KeepAside(path, ".bad", error);
    if (error)
    {
        throw Exception(L"The media library " + m_databasePath + L" cannot be read (" + reason +
                        L") and could not be moved aside: " + FromUtf8(error.message().c_str()));
    }
    // A journal left by the old file must not be played into the new one.
    for (const char* suffix : CompanionSuffixes)
    {
        // SQLite finds a journal by the database's name plus the suffix, so giving it the kept
        // file's new name leaves the two paired. A failed move is ignored.
        std::error_code ignored;
        if (fs::exists(path + suffix, ignored))
            fs::rename(path + suffix, aside + suffix, ignored);
    }
    LogError(L"The media library " + m_databasePath + L" cannot be read (" + reason + L"). It was kept as " +
             sonvia::PathText(aside) + L" and a new library was created.");
    m_db.open(path.c_str());
    CreateSchema();
    if (m_services.tellUser)
        m_services.tellUser(L"The media library " + m_databasePath +
                            L" could not be read.\nSONVIA started a new, empty library in its place; the old file "
                            L"was kept as " +
                            sonvia::PathText(aside) + L".");
}

void Library::CopyBackup()
{
    const std::string path = sonvia::PathBytes(m_databasePath);
    const std::string backup = path + ".backup";
    // The copy grows under "SONVIA.db.backup.partial" and takes the name "SONVIA.db.backup" only
    // when whole. A failed copy thus leaves an earlier backup as it was.
    const std::string partial = backup + ".partial";
    std::error_code error;
    fs::copy_file(path, partial, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(partial, backup, error);
    if (error)
    {
        // A separate variable, because the removal would overwrite the error that the message
        // below reports.
        std::error_code ignored;
        fs::remove(partial, ignored);
        m_db.close();
        throw Exception(L"The media library " + m_databasePath + L" needs an upgrade, but its copy " +
                        sonvia::PathText(backup) + L" could not be written (" + FromUtf8(error.message().c_str()) +
                        L"). The library was left unchanged.");
    }
}

// Each step tests the minor version the file started with, so an old file passes through several
// in turn. From 9 it gets the referrer columns, the fixed playlist ids, the unknown referrer and
// the album rebuild; from 12 only the album rebuild.
void Library::Upgrade(int minor)
{
    using namespace LibrarySchema;

    if (minor <= 6)
    {
        // Nothing of so old a layout is carried over; the backup copy keeps it.
        m_db.close();
        const std::string path = sonvia::PathBytes(m_databasePath);
        std::error_code ignored;
        fs::remove(path, ignored);
        // A journal left behind would be taken for the new file's own and played into it.
        for (const char* suffix : CompanionSuffixes)
            fs::remove(path + suffix, ignored);
        m_db.open(path.c_str());
        CreateSchema();
        return;
    }

    if (minor == 8 || minor == 9)
    {
        // SQLite rolls back table and view changes too, so views and columns change together or
        // not at all.
        m_db.execDML("BEGIN;");
        try
        {
            m_db.execDML("DROP VIEW SONGVIEW");
            m_db.execDML("DROP VIEW PLAYLISTVIEW");
            // Layout 9 is taken to have this column already; adding it twice would fail.
            if (minor == 8)
                m_db.execDML("ALTER TABLE SONG ADD PROTECTED INTEGER");
            m_db.execDML(CreateReferrer);
            m_db.execDML("ALTER TABLE SONG ADD REFERRER_ID INTEGER");
            m_db.execDML("ALTER TABLE SONG ADD TRACK_NUMBER INTEGER");
            m_db.execDML("ALTER TABLE SKIN ADD REFERRER_ID INTEGER");
            m_db.execDML(CreateSongView);
            m_db.execDML(CreatePlaylistView);
            m_db.execDML("UPDATE SONG SET PROTECTED = '0'");
            m_db.execDML("COMMIT;");
        }
        catch (const CppSQLite3Exception&)
        {
            m_db.execDML("ROLLBACK;");
            throw;
        }
    }

    if (minor <= 10)
    {
        // Entries refer to their playlist by number, so the playlist and its entries must both
        // move to the new id.
        m_db.execDML(Format("UPDATE PLAYLIST SET ID = '%d' WHERE ID = '1'", LibraryPlaylistId, 0).c_str());
        m_db.execDML(
            Format("UPDATE PLAYLIST_ENTRY SET PLAYLIST_ID = '%d' WHERE PLAYLIST_ID = '1'", LibraryPlaylistId, 0)
                .c_str());
        m_db.execDML(
            Format("INSERT OR REPLACE INTO PLAYLIST (ID, NAME) VALUES('%d', 'Web Playlist')", WebPlaylistId, 0)
                .c_str());
        int streamingId = 0;
        bool found = false;
        {
            // The block ends the query before the same table is updated below.
            CppSQLite3Query query = m_db.execQuery("SELECT ID FROM PLAYLIST WHERE NAME = 'Streaming Echoverses'");
            if (!query.eof())
            {
                found = true;
                streamingId = query.getIntField(0, 0);
            }
        }
        // With a stored id of 7, the playlist row and its entries both change from 7 to
        // StreamingPlaylistId.
        if (found)
        {
            m_db.execDML(
                Format("UPDATE PLAYLIST SET ID = '%d' WHERE ID = '%i'", StreamingPlaylistId, streamingId).c_str());
            m_db.execDML(Format("UPDATE PLAYLIST_ENTRY SET PLAYLIST_ID = '%d' WHERE PLAYLIST_ID = '%i'",
                                StreamingPlaylistId, streamingId)
                             .c_str());
        }
        else
        {
            m_db.execDML(
                Format("INSERT INTO PLAYLIST (ID, NAME) VALUES('%d', 'Streaming Echoverses')", StreamingPlaylistId, 0)
                    .c_str());
        }
    }

    if (minor <= 11)
    {
        // The placeholder row comes first, then songs without a referrer point to it, including
        // those whose column was only just added above.
        m_db.execDML("INSERT OR REPLACE INTO REFERRER (ID, LOCATION) VALUES('0', 'Unknown')");
        m_db.execDML("UPDATE SONG SET REFERRER_ID = '0' WHERE REFERRER_ID ISNULL");
    }

    if (minor <= 14)
    {
        try
        {
            // ALBUM is rebuilt through a temporary copy that keeps the ids, so the ALBUM_ID of
            // each song still fits. SELECT * needs the same two columns in the same order in
            // ALBUM, the copy and CreateAlbum.
            m_db.execDML("BEGIN TRANSACTION;CREATE TEMPORARY TABLE album_backup(ID INTEGER PRIMARY KEY, NAME "
                         "VARCHAR(255) UNIQUE NOT NULL);INSERT INTO album_backup SELECT * FROM ALBUM;DROP TABLE ALBUM");
            m_db.execDML(CreateAlbum);
            m_db.execDML("INSERT INTO ALBUM SELECT * FROM album_backup;DROP TABLE album_backup;COMMIT;");
        }
        catch (const CppSQLite3Exception&)
        {
            // Leave the album table as it was rather than half rebuilt.
            try
            {
                m_db.execDML("ROLLBACK;");
            }
            catch (const CppSQLite3Exception&)
            {
            }
            throw;
        }
    }
}

// Appends in table order without clearing, so the caller must empty the list first.
void Library::ReadColumnNames(const char* sql, std::vector<std::wstring>& names)
{
    CppSQLite3Query query = m_db.execQuery(sql);
    for (int column = 0; column < query.numFields(); ++column)
        names.push_back(FromUtf8(query.fieldName(column)));
}

} // namespace Sonvia::Services
