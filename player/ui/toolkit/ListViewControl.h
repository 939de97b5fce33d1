#pragma once

#include "Column.h"
#include "ListItem.h"
#include "ListRowSource.h"

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include <map>

namespace Sonvia::UI::Controls {

class ImageListControl;

// The program's report list (the generic list control) in the list colours,
// with an optional column of check boxes drawn as row images, the row hit
// tests drag and drop uses, and appending rows with an image and column
// texts in one call.
//
// Left and right presses go to the parent window first (in the list's own
// coordinates, which HitTestRow and GetInsertIndex take too). A left press
// on column 0 of a row in check-box mode flips the row's box and goes no
// further; any other left press then selects as usual. A right press goes
// on to the list (which then reports an item right click) only when the
// parent's handler skipped it.
//
// Made with wxLC_VIRTUAL, the list holds no rows: its owner sets the row
// count (SetItemCount) and a row source that gives each cell when it is
// drawn; the check boxes are then kept by row here and drawn in column 0.
class ListViewControl : public wxListView {
public:
    ListViewControl(wxWindow* parent, wxWindowID id, long style);

    // Before SetImageList.
    void SetCheckBoxes(bool on) { mCheckBoxes = on; }
    bool HasCheckBoxes() const { return mCheckBoxes; }
    // In check-box mode adds the two box images first; the list then owns it.
    void SetImageList(ImageListControl* list);
    using wxListView::SetImageList;
    // The cells of a virtual list; the source must outlive the list or be
    // replaced (null: empty cells).
    void SetRowSource(const ListRowSource* source) { mRowSource = source; }
    const ListRowSource* GetRowSource() const { return mRowSource; }

    // Selects the row, other rows keeping their state; in a multiple
    // selection list it also takes the focus when no selected row has it.
    void SelectItem(long row);
    // The row under the point, -1 for none.
    long HitTestRow(int x, int y) const;
    // The row before which a drop at the point inserts: -1 for an empty list,
    // the row count or more for after the last row.
    long GetInsertIndex(int x, int y) const;
    bool GetItem(long row, ListItem& item) const;
    using wxListView::GetItem;
    // The first selected row; false when none is.
    bool GetSelectedItem(ListItem& item) const;
    bool IsItemChecked(long row);
    void SetItemChecked(long row, bool checked);
    // Every row unchecked (a virtual list whose rows were replaced).
    void ClearChecks();

    long AppendItem(ListItem& item, const wxBitmap& bitmap);
    long AppendItem(ListItem& item, const wxArrayString& texts, const wxBitmap& bitmap);
    long AppendItem(ListItem& item, const wxImage& image);
    virtual void SetItemTexts(long row, const wxArrayString& texts);
    virtual void ClearColumnImage(int column);
    // A column as wide as its header text and image plus 30 pixels.
    long AddColumn(const wxString& header, int image = -1);

    int GetCheckedImage() const { return mCheckedImage; }
    int GetUncheckedImage() const { return mUncheckedImage; }

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    // What GetItemRect adds to the coordinates the hit test and the mouse use.
    int RowOffset() const;
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);

    bool mCheckBoxes = false;
    const ListRowSource* mRowSource = nullptr;
    std::map<long, int> mChecked;
    int mUncheckedImage = -1;
    int mCheckedImage = -1;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
