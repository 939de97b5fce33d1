/*
 * Wraps one SQLite connection: it opens and closes it, runs SQL and turns failed calls into
 * CppSQLite3Exception through fail. Queries and statements made here receive the connection handle
 * and a share of m_waits, the object the busy handler works with. The calls that run or compile
 * SQL need an open connection and throw without one; wait settings and the trace callback can be
 * set before open and hold across reopening.
 */
#include "CppSQLite3DB.h"

#include "CppSQLite3Exception.h"
#include "SQLiteBusyWaits.h"

#include <sqlite3.h>

CppSQLite3DB::CppSQLite3DB() : m_waits(std::make_shared<SQLiteBusyWaits>()) {}

CppSQLite3DB::~CppSQLite3DB()
{
    close();
}

void CppSQLite3DB::open(const char* path)
{
    close();
    int code = sqlite3_open(path, &m_db);
    // SQLite normally leaves a handle even when opening fails. It stays in m_db, so the message
    // and systemError can still be read, and the next close releases it.
    if (code != SQLITE_OK)
        fail(code, m_db ? sqlite3_errmsg(m_db) : nullptr);
    // SQLite keeps only the raw pointer, so the waits object has to live as long as the connection
    // does, including a close deferred by a live statement.
    sqlite3_busy_handler(m_db, &SQLiteBusyWaits::onBusy, m_waits.get());
    applyTrace();
}

void CppSQLite3DB::setTrace(std::function<void(const std::string&)> callback)
{
    m_trace = std::move(callback);
    applyTrace();
}

void CppSQLite3DB::applyTrace()
{
    if (!m_db)
        return;
    if (!m_trace)
    {
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        return;
    }
    // Captures nothing, as SQLite takes a plain function pointer. The callback arrives through
    // context as the address of m_trace, which stays put because this class can be neither copied
    // nor moved.
    auto forward = [](unsigned, void* context, void* statement, void*) -> int {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        // Null when SQLite cannot build the expanded text, for example for lack of memory; that
        // statement is then not reported.
        if (sql)
        {
            (*static_cast<std::function<void(const std::string&)>*>(context))(sql);
            sqlite3_free(sql);
        }
        return 0;
    };
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, forward, &m_trace);
}

void CppSQLite3DB::close()
{
    if (m_db)
    {
        // A statement still alive somewhere defers the close to its finalize
        // instead of leaking the connection.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CppSQLite3DB::checkDB() const
{
    if (!m_db)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Database not open");
}

int CppSQLite3DB::execDML(const char* sql)
{
    checkDB();
    char* error = nullptr;
    int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    // The error text was allocated by SQLite, so its ownership goes along to the exception code,
    // which frees it.
    if (code != SQLITE_OK)
        fail(code, error, true);
    return sqlite3_changes(m_db);
}

CppSQLite3Table CppSQLite3DB::getTable(const char* sql)
{
    checkDB();
    char* error = nullptr;
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    int code = sqlite3_get_table(m_db, sql, &results, &rows, &columns, &error);
    if (code != SQLITE_OK)
    {
        if (results)
            sqlite3_free_table(results);
        fail(code, error, true);
    }
    return CppSQLite3Table(results, rows, columns);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql)
{
    checkDB();
    sqlite3_stmt* statement = compile(sql);
    // Text of only blanks or comments compiles without an error to no statement at all.
    if (!statement)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Null Virtual Machine pointer");
    return CppSQLite3Query(m_db, statement, true, m_waits);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql)
{
    checkDB();
    return CppSQLite3Statement(m_db, compile(sql), m_waits);
}

long long CppSQLite3DB::lastRowId() const
{
    checkDB();
    return sqlite3_last_insert_rowid(m_db);
}

long long CppSQLite3DB::totalChanges() const
{
    checkDB();
    return sqlite3_total_changes64(m_db);
}

long long CppSQLite3DB::dataVersion()
{
    CppSQLite3Query query = execQuery("PRAGMA data_version;");
    return query.eof() ? 0 : query.getInt64Field(0);
}

bool CppSQLite3DB::inTransaction() const
{
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

int CppSQLite3DB::systemError() const
{
    return m_db ? sqlite3_system_errno(m_db) : 0;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds)
{
    m_waits->setTimeout(milliseconds);
}

int CppSQLite3DB::busyTimeout() const
{
    return m_waits->timeout();
}

void CppSQLite3DB::setBusyBudget(int milliseconds, std::string heldMessage)
{
    m_waits->setBudget(milliseconds, std::move(heldMessage));
}

void CppSQLite3DB::endBusyBudget()
{
    m_waits->endBudget();
}

bool CppSQLite3DB::busyBudgetRanOut() const
{
    return m_waits->budgetRanOut();
}

std::uint64_t CppSQLite3DB::othersBusyTries() const
{
    // The process total less this connection's own share: 12 tries in all with 5 of them here
    // leaves 7.
    return SQLiteBusyWaits::processTries() - m_waits->tries();
}

void CppSQLite3DB::fail(int code, const char* detail, bool takeOwnership) const
{
    throw CppSQLite3Exception::ofConnection(m_waits.get(), code, detail, takeOwnership);
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql)
{
    checkDB();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // Compiles the first statement of the text only; execDML is the call that runs several.
    int code = sqlite3_prepare_v2(m_db, sql, -1, &statement, &tail);
    if (code != SQLITE_OK)
        fail(code, nullptr);
    return statement;
}
