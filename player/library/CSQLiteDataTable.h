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
    wxString GetValue(int row, int column) override;
    wxString GetColumnName(int column) override;
    int GetIntValue(int row, int column) override;

    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }

private:
    CppSQLite3Table m_table;
};

} // namespace Sonvia::Services
