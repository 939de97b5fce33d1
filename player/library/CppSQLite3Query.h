#pragma once

#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class SQLiteBusyWaits;

// A forward cursor over the rows of one statement. A query made by the
// connection owns its statement; one made by a prepared statement shares it
// and leaves resetting to that statement's owner.
class CppSQLite3Query
{
public:
    CppSQLite3Query() = default;
    // Takes the first step at once. `waits`: the connection's (may be null).
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool ownsStatement,
                    std::shared_ptr<const SQLiteBusyWaits> waits = nullptr);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other);
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool eof() const;
    void nextRow();
    int numFields() const;

    int fieldIndex(const char* name) const;
    const char* fieldName(int column) const;
    const char* fieldValue(int column) const;
    const char* fieldValue(const char* name) const;
    int fieldDataType(int column) const;
    bool fieldIsNull(int column) const;

    const char* getStringField(int column, const char* nullValue = "") const;
    const char* getStringField(const char* name, const char* nullValue = "") const;
    int getIntField(int column, int nullValue = 0) const;
    int getIntField(const char* name, int nullValue = 0) const;
    long long getInt64Field(int column, long long nullValue = 0) const;
    const unsigned char* getBlobField(int column, int& length) const;

    void finalize();

private:
    void checkStatement() const;
    void checkColumn(int column) const;
    void releaseOwned() noexcept;
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db = nullptr;
    std::shared_ptr<const SQLiteBusyWaits> m_waits;
    sqlite3_stmt* m_statement = nullptr;
    bool m_eof = true;
    int m_columns = 0;
    bool m_ownsStatement = false;
};
