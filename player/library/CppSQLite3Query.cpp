/*
 * Walks the rows of one running statement. The constructor already takes the first step, so a
 * caller checks eof, reads fields and calls nextRow until eof is true. The statement is either
 * owned, and finalized here, or borrowed, and left to its owner. A null m_statement means
 * finalized, failed or moved from, and the reading calls then throw instead of touching it.
 */
#include "CppSQLite3Query.h"

#include "CppSQLite3Exception.h"

#include <cstring>
#include <sqlite3.h>

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool ownsStatement,
                                 std::shared_ptr<const SQLiteBusyWaits> waits)
    : m_db(db), m_waits(std::move(waits)), m_statement(statement), m_ownsStatement(ownsStatement)
{
    m_columns = sqlite3_column_count(m_statement);
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE)
    {
        m_eof = true;
        return;
    }
    if (result == SQLITE_ROW)
    {
        m_eof = false;
        return;
    }
    // The finalize or reset gives the specific code of a failed step.
    int code;
    // The destructor does not run when a constructor throws, so an owned statement must be
    // finalized here or it would leak. A borrowed one is only reset.
    if (m_ownsStatement)
    {
        code = sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    else
    {
        code = sqlite3_reset(m_statement);
    }
    fail(code);
}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db), m_waits(std::move(other.m_waits)), m_statement(other.m_statement), m_eof(other.m_eof),
      m_columns(other.m_columns), m_ownsStatement(other.m_ownsStatement)
{
    // Leaves a single owner; otherwise both destructors would finalize the same statement.
    other.m_statement = nullptr;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other)
{
    // Without this check, assigning an object to itself would finalize the statement it is meant
    // to keep.
    if (this != &other)
    {
        releaseOwned();
        m_db = other.m_db;
        m_waits = std::move(other.m_waits);
        m_statement = other.m_statement;
        m_eof = other.m_eof;
        m_columns = other.m_columns;
        m_ownsStatement = other.m_ownsStatement;
        other.m_statement = nullptr;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    releaseOwned();
}

void CppSQLite3Query::releaseOwned() noexcept
{
    if (m_statement && m_ownsStatement)
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

void CppSQLite3Query::fail(int code) const
{
    // The message is read from the connection and not from the statement, so this works after the
    // statement has been finalized.
    throw CppSQLite3Exception::ofConnection(m_waits.get(), code, sqlite3_errmsg(m_db));
}

void CppSQLite3Query::checkStatement() const
{
    if (!m_statement)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkColumn(int column) const
{
    checkStatement();
    if (column < 0 || column >= m_columns)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid field index requested");
}

bool CppSQLite3Query::eof() const
{
    checkStatement();
    return m_eof;
}

void CppSQLite3Query::nextRow()
{
    checkStatement();
    // A finished statement would start over if stepped again.
    if (m_eof)
        return;
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE)
    {
        m_eof = true;
        return;
    }
    if (result == SQLITE_ROW)
        return;
    // Whether owned or borrowed, the statement is let go after a failed step, so later reads throw
    // instead of returning fields of a row that never came.
    int code;
    if (m_ownsStatement)
    {
        code = sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    else
    {
        code = sqlite3_reset(m_statement);
        m_statement = nullptr;
    }
    fail(code);
}

int CppSQLite3Query::numFields() const
{
    checkStatement();
    return m_columns;
}

// Compares names exactly, letter case included, and returns the first match if two columns share a
// name. A null or unknown name throws, so there is no "not found" value to test for.
int CppSQLite3Query::fieldIndex(const char* name) const
{
    checkStatement();
    if (name)
    {
        for (int column = 0; column < m_columns; ++column)
        {
            const char* columnName = sqlite3_column_name(m_statement, column);
            if (columnName && std::strcmp(name, columnName) == 0)
                return column;
        }
    }
    throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid field name requested");
}

const char* CppSQLite3Query::fieldName(int column) const
{
    checkColumn(column);
    return sqlite3_column_name(m_statement, column);
}

// The text belongs to SQLite and lasts only until the next step or finalize, so copy it to keep
// it. A SQL NULL comes back as a null pointer.
const char* CppSQLite3Query::fieldValue(int column) const
{
    checkColumn(column);
    return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
}

const char* CppSQLite3Query::fieldValue(const char* name) const
{
    return fieldValue(fieldIndex(name));
}

int CppSQLite3Query::fieldDataType(int column) const
{
    checkColumn(column);
    return sqlite3_column_type(m_statement, column);
}

bool CppSQLite3Query::fieldIsNull(int column) const
{
    return fieldDataType(column) == SQLITE_NULL;
}

const char* CppSQLite3Query::getStringField(int column, const char* nullValue) const
{
    if (fieldIsNull(column))
        return nullValue;
    return fieldValue(column);
}

const char* CppSQLite3Query::getStringField(const char* name, const char* nullValue) const
{
    return getStringField(fieldIndex(name), nullValue);
}

int CppSQLite3Query::getIntField(int column, int nullValue) const
{
    // Asked before the value is read, since sqlite3_column_int returns 0 for NULL and the two
    // could not be told apart afterwards.
    if (fieldIsNull(column))
        return nullValue;
    // Keeps the low 32 bits of a larger number: 4294967297 would come back as 1. getInt64Field
    // reads it whole.
    return sqlite3_column_int(m_statement, column);
}

int CppSQLite3Query::getIntField(const char* name, int nullValue) const
{
    return getIntField(fieldIndex(name), nullValue);
}

long long CppSQLite3Query::getInt64Field(int column, long long nullValue) const
{
    if (fieldIsNull(column))
        return nullValue;
    return sqlite3_column_int64(m_statement, column);
}

const unsigned char* CppSQLite3Query::getBlobField(int column, int& length) const
{
    checkColumn(column);
    // The blob is fetched before its length, because fetching may convert the value and change its
    // size. An empty blob gives a null pointer and length 0.
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_statement, column));
    length = sqlite3_column_bytes(m_statement, column);
    return data;
}

// Ends the query early and, unlike the destructor, reports a failure. The pointer is cleared
// before the throw so that the destructor does not finalize a second time; a borrowed statement is
// left as it is.
void CppSQLite3Query::finalize()
{
    if (m_statement && m_ownsStatement)
    {
        int code = sqlite3_finalize(m_statement);
        m_statement = nullptr;
        if (code != SQLITE_OK)
            fail(code);
    }
}
