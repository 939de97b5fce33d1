/*
 * Runs one compiled SQLite statement as often as needed and finalizes it when its owner ends. A
 * caller binds values, then calls execDML for SQL that gives no rows or execQuery for SQL that
 * does. execDML resets the statement itself; after execQuery the caller calls reset before binding
 * again. The query borrows the same statement pointer, so it must not be used once this object has
 * finalized it.
 */
#include "CppSQLite3Statement.h"

#include "CppSQLite3Exception.h"

#include <sqlite3.h>

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement,
                                         std::shared_ptr<const SQLiteBusyWaits> waits)
    : m_db(db), m_waits(std::move(waits)), m_statement(statement)
{
}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_db(other.m_db), m_waits(std::move(other.m_waits)), m_statement(other.m_statement)
{
    // Two owners would finalize the same statement twice. The source keeps its m_db, so using it
    // later passes checkDB and throws in checkStatement.
    other.m_statement = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept
{
    if (this != &other)
    {
        // A statement still held here would otherwise be lost and keep the
        // connection from closing.
        if (m_statement)
            sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_waits = std::move(other.m_waits);
        m_statement = other.m_statement;
        other.m_statement = nullptr;
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    // The code from sqlite3_finalize is dropped because a destructor must not throw; call
    // finalize() to learn of it.
    if (m_statement)
        sqlite3_finalize(m_statement);
}

void CppSQLite3Statement::checkDB() const
{
    if (!m_db)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Database not open");
}

void CppSQLite3Statement::fail(int code) const
{
    // The message text belongs to the connection and describes its latest failed call, so call
    // this before anything else uses the connection.
    throw CppSQLite3Exception::ofConnection(m_waits.get(), code, sqlite3_errmsg(m_db));
}

void CppSQLite3Statement::checkStatement() const
{
    if (!m_statement)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Null Virtual Machine pointer");
}

int CppSQLite3Statement::execDML()
{
    checkDB();
    checkStatement();
    int result = sqlite3_step(m_statement);
    if (result != SQLITE_DONE)
    {
        // Reset gives the failed step's own error code. After a row it gives SQLITE_OK, so a
        // SELECT run here ends as SQLITE_MISUSE instead of passing for success.
        int code = sqlite3_reset(m_statement);
        if (code == SQLITE_OK)
            code = result == SQLITE_ROW ? SQLITE_MISUSE : result;
        fail(code);
    }
    int changes = sqlite3_changes(m_db);
    int code = sqlite3_reset(m_statement);
    if (code != SQLITE_OK)
        fail(code);
    return changes;
}

CppSQLite3Query CppSQLite3Statement::execQuery()
{
    checkDB();
    checkStatement();
    // The false leaves finalizing to this object.
    return CppSQLite3Query(m_db, m_statement, false, m_waits);
}

void CppSQLite3Statement::bind(int parameter, const char* text)
{
    checkStatement();
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away
    // before the step. The -1 reads up to the terminating zero, and a null pointer binds SQL NULL.
    int code = sqlite3_bind_text(m_statement, parameter, text, -1, SQLITE_TRANSIENT);
    if (code != SQLITE_OK)
        throw CppSQLite3Exception(code, "Error binding string param");
}

void CppSQLite3Statement::bind(int parameter, int value)
{
    checkStatement();
    int code = sqlite3_bind_int(m_statement, parameter, value);
    if (code != SQLITE_OK)
        throw CppSQLite3Exception(code, "Error binding int param");
}

void CppSQLite3Statement::bind(int parameter, long long value)
{
    checkStatement();
    int code = sqlite3_bind_int64(m_statement, parameter, value);
    if (code != SQLITE_OK)
        throw CppSQLite3Exception(code, "Error binding int param");
}

void CppSQLite3Statement::bind(int parameter, const unsigned char* data, int length)
{
    checkStatement();
    int code = sqlite3_bind_blob(m_statement, parameter, data, length, SQLITE_TRANSIENT);
    if (code != SQLITE_OK)
        throw CppSQLite3Exception(code, "Error binding blob param");
}

void CppSQLite3Statement::bindNull(int parameter)
{
    checkStatement();
    int code = sqlite3_bind_null(m_statement, parameter);
    if (code != SQLITE_OK)
        throw CppSQLite3Exception(code, "Error binding NULL param");
}

void CppSQLite3Statement::reset()
{
    if (!m_statement)
        return;
    // Bound values survive a reset; a parameter not bound again keeps its old value in the next
    // run.
    int code = sqlite3_reset(m_statement);
    if (code != SQLITE_OK)
        fail(code);
}

void CppSQLite3Statement::finalize()
{
    if (m_statement)
    {
        int code = sqlite3_finalize(m_statement);
        // Cleared before fail can throw, since SQLite has freed the statement even when it reports
        // an error.
        m_statement = nullptr;
        if (code != SQLITE_OK)
            fail(code);
    }
}
