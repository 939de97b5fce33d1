#pragma once

#include "api/IBase.h"

#include <string>

namespace Sonvia::API
{

// A table of results read by row and column; reads outside the table give an
// empty text or 0.
class IDataTable : public IBase
{
public:
    SONVIA_INTERFACE(IID_IDataTable, IBase)

    virtual int GetColumnCount() = 0;
    virtual int GetRowCount() = 0;
    virtual std::wstring GetValue(int row, int column) = 0;
    virtual std::wstring GetColumnName(int column) = 0;
    virtual int GetIntValue(int row, int column) = 0;
};

} // namespace Sonvia::API
