/*
 * Extends the list view with check boxes in the first column, rows appended with pictures, and
 * virtual rows whose content comes from a row source. The check states live in a map by row
 * number, apart from the list's items: ordinary rows get the box as their item image, while
 * virtual rows look it up as they are drawn. SetImageList supplies the two box images, so with
 * check boxes on it belongs before the first row. Left and right presses are also passed to the
 * parent, except for a press that toggles a box.
 */
#include "ListViewControl.h"

#include "ImageListControl.h"
#include "UIResources.h"
#include "logic/ListInsertIndex.h"

#include <wx/dcclient.h>

#include <algorithm>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(ListViewControl, wxListView)
    EVT_LEFT_DOWN(ListViewControl::OnLeftDown)
    EVT_RIGHT_DOWN(ListViewControl::OnRightDown)
wxEND_EVENT_TABLE()

ListViewControl::ListViewControl(wxWindow* parent, wxWindowID id, long style)
    : wxListView(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
    const UIResources& look = UIResources::Get();
    SetBackgroundColour(look.ListBackColour);
    SetTextColour(look.ListForeColour);
}

void ListViewControl::SetImageList(ImageListControl* list)
{
    if (list == nullptr)
        return;
    // The box images are added only if check boxes are on at this point; their indexes are kept
    // for drawing and toggling.
    if (mCheckBoxes) {
        wxImage checked = UIResources::Get().GetImage(L"checkbox_c.png");
        wxImage unchecked = UIResources::Get().GetImage(L"checkbox.png");
        mCheckedImage = list->Add(checked);
        mUncheckedImage = list->Add(unchecked);
    }
    // The control takes ownership of the list and deletes it, so the caller must not.
    AssignImageList(list, wxIMAGE_LIST_SMALL);
}

void ListViewControl::SelectItem(long row)
{
    SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The generic list takes a lone selected row to be the focused one: a
    // plain click then clears only the focused row. A row selected here while
    // no selected row has the focus takes it, or that click would leave this
    // row selected beside the clicked one.
    if (HasFlag(wxLC_SINGLE_SEL) || row < 0 || row >= GetItemCount())
        return;
    const long focused = GetFocusedItem();
    if (focused < 0 || !IsSelected(focused))
        SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}

long ListViewControl::HitTestRow(int x, int y) const
{
    int flags = 0;
    const long row = HitTest(wxPoint(x, y), flags);
    // Only a hit on the item itself counts; a point elsewhere gives -1.
    return (flags & wxLIST_HITTEST_ONITEM) != 0 ? row : -1;
}

long ListViewControl::GetInsertIndex(int, int y) const
{
    const long count = GetItemCount();
    if (count <= 0)
        return -1;
    // A row counts wherever the point lies across it: the hit test by height
    // alone, at the first column.
    ListRowHit hit;
    wxRect first;
    GetItemRect(0, first);
    const int offset = RowOffset();
    // The x of the call is ignored and 1 is used, so a point to the right of the text still finds
    // its row.
    hit.row = HitTestRow(1, y);
    if (hit.row >= 0) {
        wxRect rect;
        GetItemRect(hit.row, rect);
        // Brings the rectangle into the coordinates of y: with an offset of 25, a row reported at
        // 45 has its top at 20.
        hit.top = rect.GetTop() - offset;
        hit.height = rect.GetHeight();
    }
    return ListInsertIndex(y, static_cast<int>(count), hit, first.GetTop() - offset);
}

bool ListViewControl::GetItem(long row, ListItem& item) const
{
    item.SetId(row);
    item.SetColumn(0);
    // The masks must be set before the call, since the list fills in only what they ask for; of
    // the state, only the selected bit is wanted.
    item.SetMask(wxLIST_MASK_STATE | wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE | wxLIST_MASK_DATA);
    item.SetStateMask(wxLIST_STATE_SELECTED);
    return wxListView::GetItem(item);
}

bool ListViewControl::GetSelectedItem(ListItem& item) const
{
    // Starting from -1 includes row 0 in the search; with several rows selected the first one is
    // returned.
    const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return false;
    return GetItem(row, item);
}

bool ListViewControl::IsItemChecked(long row)
{
    // Indexing adds an entry of 0 for a row not seen before, so an unknown row counts as unchecked
    // and the method cannot be const.
    return mChecked[row] == 1;
}

void ListViewControl::SetItemChecked(long row, bool checked)
{
    if (!mCheckBoxes)
        return;
    // Recorded before the repaint, because a virtual row reads its box from this map when it is
    // drawn.
    mChecked[row] = checked ? 1 : 0;
    if (IsVirtual()) {
        if (row >= 0 && row < GetItemCount())
            RefreshItem(row);
        return;
    }
    SetItemImage(row, checked ? mCheckedImage : mUncheckedImage);
}

void ListViewControl::ClearChecks()
{
    // A row without an entry counts as unchecked. Only a virtual list draws its boxes from the
    // map, so only that one is repainted.
    mChecked.clear();
    if (IsVirtual())
        Refresh();
}

namespace {

// A bitmap of another size would be split into several images, or refused:
// the program's own lists scale it instead.
int AddToList(wxImageList* list, const wxBitmap& bitmap)
{
    // The cast is needed to reach the scaling Add, which is an overload and not a virtual method.
    // It rescales the image passed in, here a converted copy, so the caller's bitmap stays as it
    // was.
    if (auto* scaling = dynamic_cast<ImageListControl*>(list)) {
        wxImage image = bitmap.ConvertToImage();
        return scaling->Add(image);
    }
    if (bitmap.GetSize() != list->GetSize())
        return -1;
    return list->Add(bitmap);
}

}  // namespace

long ListViewControl::AppendItem(ListItem& item, const wxBitmap& bitmap)
{
    int image = -1;
    if (bitmap.IsOk()) {
        wxImageList* normal = GetImageList(wxIMAGE_LIST_NORMAL);
        wxImageList* small = GetImageList(wxIMAGE_LIST_SMALL);
        // The item holds a single image index. When both lists take the bitmap, the small list's
        // index wins; a list serving as both gets it once.
        if (normal != nullptr)
            image = AddToList(normal, bitmap);
        if (small != nullptr && small != normal)
            image = AddToList(small, bitmap);
    }
    item.SetImage(image);
    item.SetId(GetItemCount());
    const long row = InsertItem(item);
    // Clears a check left in the map by an earlier row with this number and, with check boxes on,
    // replaces the row's image with the empty box. Without them it does nothing.
    SetItemChecked(row, false);
    return row;
}

long ListViewControl::AppendItem(ListItem& item, const wxArrayString& texts, const wxBitmap& bitmap)
{
    const long row = AppendItem(item, bitmap);
    // The texts need an existing row, so they follow the insertion; the first one replaces the
    // item's own text in column 0.
    SetItemTexts(row, texts);
    return row;
}

long ListViewControl::AppendItem(ListItem& item, const wxImage& image)
{
    return AppendItem(item, image.IsOk() ? wxBitmap(image) : wxBitmap());
}

void ListViewControl::SetItemTexts(long row, const wxArrayString& texts)
{
    for (size_t column = 0; column < texts.size(); ++column)
        SetItem(row, static_cast<int>(column), texts[column]);
}

void ListViewControl::ClearColumnImage(int column)
{
    SetColumnImage(column, -1);
}

long ListViewControl::AddColumn(const wxString& header, int image)
{
    Column column;
    column.SetText(header);
    column.SetMask(wxLIST_MASK_TEXT);
    if (image != -1) {
        column.SetImage(image);
        column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
    }
    int textWidth = 0;
    if (!header.empty()) {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        int th = 0;
        dc.GetTextExtent(header, &textWidth, &th);
    }
    int imageWidth = 0;
    if (wxImageList* small = GetImageList(wxIMAGE_LIST_SMALL)) {
        int ih = 0;
        // An index outside the small image list adds no width.
        if (image >= 0 && image < small->GetImageCount())
            small->GetSize(image, imageWidth, ih);
    }
    // A header text 60 wide with a 16-pixel image gives 106, the 30 being spare room.
    column.SetWidth(textWidth + imageWidth + 30);
    column.SetMask(column.GetMask() | wxLIST_MASK_WIDTH);
    return InsertColumn(GetColumnCount(), column);
}

// The generic list lays its rows out in an inner window below the header;
// GetItemRect reports them in the list's own coordinates, one pixel below
// the header, while the hit test and the mouse use the inner window's.
int ListViewControl::RowOffset() const
{
    const wxWindowList& children = GetChildren();
    // With fewer than two children there is no separate header window to allow for.
    if (children.size() < 2)
        return 0;
    int rowsTop = 0;
    // The rows' window is the lowest child: with the header at 0 and the rows at 24, the offset is
    // 25.
    for (const wxWindow* child : children)
        rowsTop = std::max(rowsTop, child->GetPosition().y);
    return rowsTop + 1;
}

wxString ListViewControl::OnGetItemText(long item, long column) const
{
    // The first column shows only the box, so the row source is not asked for its text.
    if (mCheckBoxes && column == 0)
        return wxString();
    return mRowSource != nullptr ? mRowSource->GetCellText(item, column) : wxString();
}

int ListViewControl::OnGetItemImage(long item) const
{
    return OnGetItemColumnImage(item, 0);
}

int ListViewControl::OnGetItemColumnImage(long item, long column) const
{
    if (mCheckBoxes && column == 0) {
        // Uses find because this method is const and drawing must not add entries; a row without
        // one shows the empty box.
        const auto found = mChecked.find(item);
        return found != mChecked.end() && found->second == 1 ? mCheckedImage : mUncheckedImage;
    }
    return mRowSource != nullptr ? mRowSource->GetCellImage(item, column) : -1;
}

wxItemAttr* ListViewControl::OnGetItemAttr(long item) const
{
    return mRowSource != nullptr ? mRowSource->GetRowAttr(item) : nullptr;
}

void ListViewControl::OnLeftDown(wxMouseEvent& event)
{
    const long row = HitTestRow(event.GetX(), event.GetY());
    // A press within the first column's width toggles the box and ends here, without Skip, so
    // neither the parent nor the list's own selection handling sees it.
    if (mCheckBoxes && row >= 0 && event.GetX() >= 0 && event.GetX() <= GetColumnWidth(0)) {
        SetItemChecked(row, !IsItemChecked(row));
        return;
    }
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
    // The parent has its turn first; skipping then lets the list select the row as usual.
    event.Skip();
}

void ListViewControl::OnRightDown(wxMouseEvent& event)
{
    // This handler does not skip the event itself, so whether the list's own right-button handling
    // follows is up to the parent's handlers.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
}

}  // namespace Sonvia::UI::Controls
