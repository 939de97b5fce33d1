#pragma once

#include <string>

// The one error of the SQLite layer: a SQLite result code (or 1000 for a
// misuse the layer finds itself) and a message "NAME[code]: detail".
class CppSQLite3Exception
{
public:
    static constexpr int WrapperError = 1000;

    // detail may be null. With takeOwnership the text came from SQLite and is
    // released with sqlite3_free once the message is formatted.
    CppSQLite3Exception(int errorCode, const char* detail, bool takeOwnership = false);
    virtual ~CppSQLite3Exception() = default;

    int errorCode() const { return m_errorCode; }
    const std::string& errorMessage() const { return m_message; }

    static const char* errorCodeAsString(int errorCode);

private:
    int m_errorCode;
    std::string m_message;
};
