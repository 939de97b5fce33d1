#pragma once

#include <vector>

// Every row of one result, held in memory: the column names, then the values
// row after row (null for SQL NULL).
class CppSQLite3Table
{
public:
    CppSQLite3Table() = default;
    CppSQLite3Table(char** results, int rows, int columns);
    // One table of the parts' rows in their order (the parts are results of
    // the same columns, read in pieces); it keeps the parts.
    static CppSQLite3Table Joined(std::vector<CppSQLite3Table>&& parts);
    CppSQLite3Table(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table(const CppSQLite3Table&) = delete;
    CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
    virtual ~CppSQLite3Table();

    int numFields() const;
    int numRows() const;
    void setRow(int row);

    const char* fieldValue(int column) const;
    const char* fieldValue(const char* name) const;
    const char* fieldName(int column) const;
    bool fieldIsNull(int column) const;
    int getIntField(int column, int nullValue = 0) const;
    int getIntField(const char* name, int nullValue = 0) const;
    const char* getStringField(int column, const char* nullValue = "") const;
    const char* getStringField(const char* name, const char* nullValue = "") const;
    // The value at a row and column without moving the current row, so that
    // several threads may read the table at once; null out of range or NULL.
    const char* valueAt(int row, int column) const noexcept;

    void finalize();

private:
    void checkResults() const;
    void checkColumn(int column) const;
    int columnOf(const char* name) const;

    int m_columns = 0;
    int m_rows = 0;
    int m_currentRow = 0;
    char** m_results = nullptr;
    // A joined table: m_results points into m_joined, whose texts the parts own.
    std::vector<CppSQLite3Table> m_parts;
    std::vector<char*> m_joined;
};
