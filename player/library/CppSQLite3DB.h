#pragma once

#include "CppSQLite3Query.h"
#include "CppSQLite3Statement.h"
#include "CppSQLite3Table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SQLiteBusyWaits;

// One connection to a SQLite file. Texts in and out are UTF-8.
class CppSQLite3DB
{
public:
    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    void open(const char* path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs every statement of the text; returns the rows the last one changed.
    int execDML(const char* sql);
    CppSQLite3Table getTable(const char* sql);
    // Compiles and takes the first step.
    CppSQLite3Query execQuery(const char* sql);
    CppSQLite3Statement compileStatement(const char* sql);
    long long lastRowId() const;
    // Rows this connection inserted, changed or deleted since it opened.
    long long totalChanges() const;
    // Changes when another connection (of this process or another) has
    // committed to the main database since the last call; this connection's
    // own commits leave it as it is.
    long long dataVersion();
    // True between BEGIN and its COMMIT or ROLLBACK.
    bool inTransaction() const;

    // Hands every statement this connection runs, with its bound values, to
    // the callback (an empty one stops it). For measuring, not for logs.
    void setTrace(std::function<void(const std::string&)> callback);

    // The errno of the last system call that failed for this connection
    // (0 when none, or not open): why a file could not be opened or written.
    int systemError() const;

    // How long a statement waits for another connection's lock; waits that
    // follow one another share it (SQLiteBusyWaits).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const;
    // Until endBusyBudget, every wait comes out of this one allowance, and a
    // statement that gives up on a lock fails with `heldMessage` (UTF-8).
    void setBusyBudget(int milliseconds, std::string heldMessage);
    void endBusyBudget();
    // A wait gave up since the budget was set.
    bool busyBudgetRanOut() const;
    // The times the other connections of this process found a lock held so far.
    std::uint64_t othersBusyTries() const;

private:
    void checkDB() const;
    sqlite3_stmt* compile(const char* sql);

    void applyTrace();

    [[noreturn]] void fail(int code, const char* detail, bool takeOwnership = false) const;

    sqlite3* m_db = nullptr;
    // Shared with the statements and queries made here, which may outlive
    // this object (the connection then closes with the last of them).
    std::shared_ptr<SQLiteBusyWaits> m_waits;
    std::function<void(const std::string&)> m_trace;
};
