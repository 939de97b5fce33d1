#pragma once

#include "errors/Exception.h"

#include <string>

class SQLiteBusyWaits;

// The one error of the SQLite layer: a SQLite result code (or 1000 for a
// misuse the layer finds itself) and a message "NAME[code]: detail".
class CppSQLite3Exception : public Sonvia::Exception
{
public:
    static constexpr int WrapperError = 1000;

    // detail may be null. With takeOwnership the text came from SQLite and is
    // released with sqlite3_free once the message is formatted.
    CppSQLite3Exception(int errorCode, const char* detail, bool takeOwnership = false);
    ~CppSQLite3Exception() override = default;

    // A failed call of a connection that waits as `waits` says (may be null):
    // a lock given up on while a budget tells what it means has that as its
    // message; anything else SQLite's words, as above.
    static CppSQLite3Exception ofConnection(const SQLiteBusyWaits* waits, int errorCode, const char* detail,
                                            bool takeOwnership = false);

    int errorCode() const { return m_errorCode; }
    // The message as UTF-8.
    const std::string& errorMessage() const { return m_utf8Message; }

    static const char* errorCodeAsString(int errorCode);

private:
    CppSQLite3Exception(int errorCode, std::string message);

    int m_errorCode;
    std::string m_utf8Message;
};
