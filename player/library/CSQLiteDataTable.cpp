/*
 * Shows a CppSQLite3Table through the IDataTable calls, as wide text, UTF-8 text or numbers.
 * GetValue, GetText and GetIntValue first move the table's current row and then read from it, so
 * they share state and do not suit several threads at once; TextAt passes the row along instead.
 */
#include "CSQLiteDataTable.h"

#include "LibraryText.h"

namespace Sonvia::Services
{

int CSQLiteDataTable::GetColumnCount()
{
    return m_table.numFields();
}

int CSQLiteDataTable::GetRowCount()
{
    return m_table.numRows();
}

std::wstring CSQLiteDataTable::GetValue(int row, int column)
{
    if (row < m_table.numRows() && column < m_table.numFields())
    {
        m_table.setRow(row);
        return LibraryText::FromUtf8(m_table.fieldValue(column));
    }
    return std::wstring();
}

std::wstring CSQLiteDataTable::GetColumnName(int column)
{
    if (column < m_table.numFields())
        return LibraryText::FromUtf8(m_table.fieldName(column));
    return std::wstring();
}

const char* CSQLiteDataTable::GetText(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_table.numRows() || column >= m_table.numFields())
        return "";
    m_table.setRow(row);
    const char* value = m_table.fieldValue(column);
    // A SQL NULL is a null pointer in the table; callers get "" and need no check of their own.
    return value != nullptr ? value : "";
}

const char* CSQLiteDataTable::TextAt(int row, int column) const noexcept
{
    const char* value = m_table.valueAt(row, column);
    return value != nullptr ? value : "";
}

int CSQLiteDataTable::GetIntValue(int row, int column)
{
    if (row < m_table.numRows() && column < m_table.numFields())
    {
        m_table.setRow(row);
        return m_table.getIntField(column, 0);
    }
    return 0;
}

} // namespace Sonvia::Services
