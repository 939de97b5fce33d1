#pragma once

#include "IBase.h"

#include <wx/string.h>

namespace Sonvia::API
{

// A table of results read by row and column; reads outside the table give an
// empty text or 0.
class IDataTable : public IBase
{
public:
    static constexpr int InterfaceId = 14;

    int GetInterfaceId() override { return InterfaceId; }
    IBase* QueryInterface(int id) override { return id == InterfaceId || id == 0 ? this : nullptr; }

    virtual int GetColumnCount() = 0;
    virtual int GetRowCount() = 0;
    virtual wxString GetValue(int row, int column) = 0;
    virtual wxString GetColumnName(int column) = 0;
    virtual int GetIntValue(int row, int column) = 0;
};

} // namespace Sonvia::API
