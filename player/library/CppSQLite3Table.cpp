/*
 * Reads a whole result from one flat array of text pointers, in the layout of sqlite3_get_table:
 * the column names first, then the values row by row. The reading methods check the array and the
 * indexes, then compute a position in it; those taking a name find its column first. An array from
 * SQLite is freed with sqlite3_free_table, while a joined table borrows the texts of the parts it
 * keeps. Returned pointers are valid until the table that owns the texts is finalized.
 */
#include "CppSQLite3Table.h"

#include "CppSQLite3Exception.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <sqlite3.h>

CppSQLite3Table::CppSQLite3Table(char** results, int rows, int columns)
    : m_columns(columns), m_rows(rows), m_results(results)
{
}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept
    : m_columns(other.m_columns), m_rows(other.m_rows), m_currentRow(other.m_currentRow), m_results(other.m_results),
      m_parts(std::move(other.m_parts)), m_joined(std::move(other.m_joined))
{
    // Only the array pointer marks a table as empty: the source keeps its counts, but checkResults
    // refuses it from here on.
    other.m_results = nullptr;
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept
{
    if (this != &other)
    {
        finalize();
        m_columns = other.m_columns;
        m_rows = other.m_rows;
        m_currentRow = other.m_currentRow;
        m_results = other.m_results;
        // A moved vector keeps its buffer, so m_results still points into it.
        m_parts = std::move(other.m_parts);
        m_joined = std::move(other.m_joined);
        other.m_results = nullptr;
    }
    return *this;
}

CppSQLite3Table CppSQLite3Table::Joined(std::vector<CppSQLite3Table>&& parts)
{
    CppSQLite3Table table;
    for (const CppSQLite3Table& part : parts)
    {
        // Parts without an array or columns have neither names nor rows to give.
        if (part.m_results == nullptr || part.m_columns == 0)
            continue;
        if (table.m_joined.empty())
        {
            // The first usable part sets the column count and supplies the names; later parts skip
            // theirs.
            table.m_columns = part.m_columns;
            table.m_joined.assign(part.m_results, part.m_results + part.m_columns);
        }
        // Thrown before the parts are taken over, so the caller's vector still owns them.
        if (part.m_columns != table.m_columns)
            throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Parts of different columns cannot be joined");
        // Starts behind the names and copies pointers, not texts. Parts of 2 columns with 3 rows
        // and 1 row give 2 + 6 + 2 = 10 pointers and 4 rows.
        table.m_joined.insert(table.m_joined.end(), part.m_results + part.m_columns,
                              part.m_results + (part.m_rows + 1) * part.m_columns);
        table.m_rows += part.m_rows;
    }
    // No rows at all: the first part is that empty result.
    if (table.m_joined.empty())
        return parts.empty() ? std::move(table) : std::move(parts.front());
    table.m_parts = std::move(parts);
    // Set only once the array is complete, because each insert may move its buffer.
    table.m_results = table.m_joined.data();
    return table;
}

CppSQLite3Table::~CppSQLite3Table()
{
    finalize();
}

void CppSQLite3Table::finalize()
{
    // A joined array belongs to the vector and must never reach sqlite3_free_table, so m_results
    // is nulled here and the block below is skipped. Clearing the parts frees the texts.
    if (!m_joined.empty())
    {
        m_joined.clear();
        m_parts.clear();
        m_results = nullptr;
    }
    if (m_results)
    {
        sqlite3_free_table(m_results);
        m_results = nullptr;
    }
}

void CppSQLite3Table::checkResults() const
{
    if (!m_results)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Null Results pointer");
}

void CppSQLite3Table::checkColumn(int column) const
{
    checkResults();
    if (column < 0 || column >= m_columns)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid field index requested");
}

int CppSQLite3Table::columnOf(const char* name) const
{
    checkResults();
    if (name)
    {
        for (int column = 0; column < m_columns; ++column)
        {
            // The comparison is case-sensitive, and of two columns with the same name the first is
            // found.
            if (m_results[column] && std::strcmp(name, m_results[column]) == 0)
                return column;
        }
    }
    throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid field name requested");
}

int CppSQLite3Table::numFields() const
{
    checkResults();
    return m_columns;
}

int CppSQLite3Table::numRows() const
{
    checkResults();
    return m_rows;
}

void CppSQLite3Table::setRow(int row)
{
    checkResults();
    if (row < 0 || row >= m_rows)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid row index requested");
    m_currentRow = row;
}

const char* CppSQLite3Table::fieldValue(int column) const
{
    checkColumn(column);
    // A table of no rows has no current row to read.
    if (m_currentRow >= m_rows)
        throw CppSQLite3Exception(CppSQLite3Exception::WrapperError, "Invalid row index requested");
    // The + 1 steps over the row of names: with 3 columns, row 1 and column 2 lie at (1 + 1) * 3 +
    // 2 = 8.
    return m_results[(m_currentRow + 1) * m_columns + column];
}

const char* CppSQLite3Table::fieldValue(const char* name) const
{
    return fieldValue(columnOf(name));
}

const char* CppSQLite3Table::valueAt(int row, int column) const noexcept
{
    // Tests for itself instead of calling checkColumn, which throws and so would end the program
    // from a noexcept method.
    if (m_results == nullptr || row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_results[(row + 1) * m_columns + column];
}

const char* CppSQLite3Table::fieldName(int column) const
{
    checkColumn(column);
    return m_results[column];
}

bool CppSQLite3Table::fieldIsNull(int column) const
{
    return fieldValue(column) == nullptr;
}

int CppSQLite3Table::getIntField(int column, int nullValue) const
{
    const char* value = fieldValue(column);
    // nullValue stands in for SQL NULL only. Text without a leading number gives 0, and "12.7"
    // gives 12.
    return value ? std::atoi(value) : nullValue;
}

int CppSQLite3Table::getIntField(const char* name, int nullValue) const
{
    return getIntField(columnOf(name), nullValue);
}

const char* CppSQLite3Table::getStringField(int column, const char* nullValue) const
{
    const char* value = fieldValue(column);
    return value ? value : nullValue;
}

const char* CppSQLite3Table::getStringField(const char* name, const char* nullValue) const
{
    return getStringField(columnOf(name), nullValue);
}
