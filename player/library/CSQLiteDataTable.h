#pragma once

#include "CppSQLite3Table.h"
#include "IDataTable.h"

namespace Sonvia::Services
{

// One whole result table seen through IDataTable.
class CSQLiteDataTable : public API::IDataTable
{
public:
    CSQLiteDataTable() = default;
    explicit CSQLiteDataTable(CppSQLite3Table&& table) : m_table(std::move(table)) {}

    void SetTable(CppSQLite3Table& table) { m_table = std::move(table); }
    void SetTable(CppSQLite3Table&& table) { m_table = std::move(table); }

    int GetColumnCount() override;
    int GetRowCount() override;
    std::wstring GetValue(int row, int column) override;
    std::wstring GetColumnName(int column) override;
    int GetIntValue(int row, int column) override;
    // The value as stored (UTF-8), without a copy: "" outside the table.
    // Valid while the table holds its rows.
    const char* GetText(int row, int column);
    // The same for readers on several threads at once (it keeps no current
    // row); the table must not be replaced meanwhile.
    const char* TextAt(int row, int column) const noexcept;

    SONVIA_RESERVED_SLOTS

private:
    CppSQLite3Table m_table;
};

} // namespace Sonvia::Services
