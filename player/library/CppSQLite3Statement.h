#pragma once

#include "CppSQLite3Query.h"

// A prepared statement with parameters bound by number from 1. It can be run
// again after reset and rebinding.
class CppSQLite3Statement
{
public:
    CppSQLite3Statement() = default;
    // `waits`: the connection's (may be null).
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement, std::shared_ptr<const SQLiteBusyWaits> waits = nullptr);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    // One step; returns the change count and leaves the statement reset.
    int execDML();
    // One step; the query shares this statement, which stays unreset until
    // reset() is called.
    CppSQLite3Query execQuery();

    void bind(int parameter, const char* text);
    void bind(int parameter, int value);
    void bind(int parameter, long long value);
    void bind(int parameter, const unsigned char* data, int length);
    void bindNull(int parameter);

    void reset();
    void finalize();
    bool isCompiled() const { return m_statement != nullptr; }

private:
    void checkDB() const;
    void checkStatement() const;
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db = nullptr;
    std::shared_ptr<const SQLiteBusyWaits> m_waits;
    sqlite3_stmt* m_statement = nullptr;
};
