#pragma once

#include <wx/listbase.h>
#include <wx/string.h>

namespace Sonvia::UI::Controls {

// What the rows of a virtual ListViewControl (wxLC_VIRTUAL) show, asked for
// row by row as they are drawn, so a list of any length holds no items of
// its own. Rows and columns are the list's.
class ListRowSource {
public:
    virtual ~ListRowSource() {}
    virtual wxString GetCellText(long row, long column) const = 0;
    // An index into the list's small image list; -1 for none.
    virtual int GetCellImage(long row, long column) const = 0;
    // The row's colours; null for the list's own. The source keeps the object.
    virtual wxItemAttr* GetRowAttr(long row) const = 0;
};

}  // namespace Sonvia::UI::Controls
