/*
 * Builds the exception of the SQLite layer from a result code and a detail text. The public
 * constructor formats "NAME[code]: detail", while ofConnection may put the held message in its
 * place; both end in the private constructor, which stores the text as UTF-8 and passes it to the
 * base class as wide text.
 */
#include "CppSQLite3Exception.h"

#include "LibraryText.h"
#include "SQLiteBusyWaits.h"

#include <sqlite3.h>

namespace
{

// Code 5 with "database is locked" gives "SQLITE_BUSY[5]: database is locked". An owned detail is
// freed only after it has been copied into the message.
std::string FormatMessage(int errorCode, const char* detail, bool takeOwnership)
{
    std::string message = CppSQLite3Exception::errorCodeAsString(errorCode);
    message += '[';
    message += std::to_string(errorCode);
    message += "]: ";
    if (detail)
    {
        message += detail;
        if (takeOwnership)
            sqlite3_free(const_cast<char*>(detail));
    }
    return message;
}

} // namespace

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* detail, bool takeOwnership)
    : CppSQLite3Exception(errorCode, FormatMessage(errorCode, detail, takeOwnership))
{
}

// The base class is initialized before the members, so message is still whole when it is converted
// and is moved from only afterwards.
CppSQLite3Exception::CppSQLite3Exception(int errorCode, std::string message)
    : Sonvia::Exception(Sonvia::Services::LibraryText::FromUtf8(message.c_str())), m_errorCode(errorCode),
      m_utf8Message(std::move(message))
{
}

CppSQLite3Exception CppSQLite3Exception::ofConnection(const SQLiteBusyWaits* waits, int errorCode, const char* detail,
                                                      bool takeOwnership)
{
    // The low byte of an extended code is its primary code: 261 & 0xff is 5, SQLITE_BUSY. The
    // exception still carries the full code.
    const int primary = errorCode & 0xff;
    if (waits == nullptr || waits->heldMessage().empty() || (primary != SQLITE_BUSY && primary != SQLITE_LOCKED))
        return CppSQLite3Exception(errorCode, detail, takeOwnership);
    // The detail is not used on this path and never reaches FormatMessage, so it has to be freed
    // here.
    if (detail && takeOwnership)
        sqlite3_free(const_cast<char*>(detail));
    return CppSQLite3Exception(errorCode, waits->heldMessage());
}

const char* CppSQLite3Exception::errorCodeAsString(int errorCode)
{
    switch (errorCode)
    {
    case 0: return "SQLITE_OK";
    case 1: return "SQLITE_ERROR";
    case 2: return "SQLITE_INTERNAL";
    case 3: return "SQLITE_PERM";
    case 4: return "SQLITE_ABORT";
    case 5: return "SQLITE_BUSY";
    case 6: return "SQLITE_LOCKED";
    case 7: return "SQLITE_NOMEM";
    case 8: return "SQLITE_READONLY";
    case 9: return "SQLITE_INTERRUPT";
    case 10: return "SQLITE_IOERR";
    case 11: return "SQLITE_CORRUPT";
    case 12: return "SQLITE_NOTFOUND";
    case 13: return "SQLITE_FULL";
    case 14: return "SQLITE_CANTOPEN";
    case 15: return "SQLITE_PROTOCOL";
    case 16: return "SQLITE_EMPTY";
    case 17: return "SQLITE_SCHEMA";
    case 18: return "SQLITE_TOOBIG";
    case 19: return "SQLITE_CONSTRAINT";
    case 20: return "SQLITE_MISMATCH";
    case 21: return "SQLITE_MISUSE";
    case 22: return "SQLITE_NOLFS";
    case 23: return "SQLITE_AUTH";
    case 24: return "SQLITE_FORMAT";
    case 25: return "SQLITE_RANGE";
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case WrapperError: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}
