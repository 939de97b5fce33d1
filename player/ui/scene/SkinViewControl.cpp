/*
 * Paints a grid of items and maps pointer positions back to them. No cell positions are stored:
 * painting, hit testing and the scrollbar each build a SkinGridLayout from the client size and row
 * height, and share ScrollRow, the first row shown. Draw and HitTest therefore have to use the
 * same offsets and fonts, and a change in one needs the same change in the other. Clear and
 * AddItem neither repaint nor touch the scrollbar, so a caller that fills the grid must follow
 * with UpdateScrollbar and a refresh. Mouse presses update the selection and hover flags first and
 * are then handed to the parent.
 */
#include "SkinViewControl.h"

#include "FileSystemPath.h"
#include "SkinGridLayout.h"
#include "UIResources.h"

#include "gui/WindowHelpers.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>

#include <sys/stat.h>

namespace Sonvia::UI::Controls {
namespace {

const UIResources& Look()
{
    return UIResources::Get();
}

wxBitmap Image(const wchar_t* name)
{
    return Look().GetBitmap(name);
}

// A missing picture counts as 0 wide, just as Draw reckons it, so the buttons to its right are
// still found where they are painted.
int ImageWidth(const wchar_t* name)
{
    const wxBitmap bitmap = Image(name);
    return bitmap.IsOk() ? bitmap.GetWidth() : 0;
}

int ImageHeight(const wchar_t* name)
{
    const wxBitmap bitmap = Image(name);
    return bitmap.IsOk() ? bitmap.GetHeight() : 0;
}

// The status-change time of the file; a file that cannot be examined sorts
// as the oldest.
long long ChangeTime(const wxString& location)
{
    struct stat info;
    if (stat(sonvia::PathBytes(location.ToStdWstring()).c_str(), &info) != 0)
        return -1;
    // Whole nanoseconds, so files changed within the same second still sort apart: 2 s and 5 ns
    // give 2000000005.
    return static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
}

// Both edges count: left 5 and width 10 cover x from 5 to 15.
bool Inside(int x, int y, int left, int top, int width, int height)
{
    return x >= left && x <= left + width && y >= top && y <= top + height;
}

}  // namespace

wxBEGIN_EVENT_TABLE(SkinViewControl, wxPanel)
    EVT_ERASE_BACKGROUND(SkinViewControl::OnEraseBackground)
    EVT_PAINT(SkinViewControl::OnPaint)
    EVT_SIZE(SkinViewControl::OnSize)
    EVT_SCROLLWIN_THUMBTRACK(SkinViewControl::OnScrollThumbTrack)
    EVT_SCROLLWIN_PAGEDOWN(SkinViewControl::OnScrollDown)
    EVT_SCROLLWIN_LINEDOWN(SkinViewControl::OnScrollDown)
    EVT_SCROLLWIN_PAGEUP(SkinViewControl::OnScrollUp)
    EVT_SCROLLWIN_LINEUP(SkinViewControl::OnScrollUp)
    EVT_MOUSE_EVENTS(SkinViewControl::OnMouse)
    EVT_KEY_UP(SkinViewControl::OnKeyUp)
wxEND_EVENT_TABLE()

SkinViewControl::SkinViewControl(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL),
      RowTile(Look().GetBrush(L"skin_background.png")),
      RegularFont(wxFontInfo(10)),
      BoldFont(wxFontInfo(10).Bold()),
      LinkFont(wxFontInfo(10).FaceName("Verdana").Underlined())
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    SetForegroundColour(*wxBLACK);
    // The wheel comes after OnMouse has let it through.
    Bind(wxEVT_MOUSEWHEEL, &SkinViewControl::OnMouseWheel, this);
}

SkinViewControl::~SkinViewControl() = default;

// The row height follows the background picture. The fallback of 60 keeps it above zero when the
// picture has no height.
int SkinViewControl::RowHeight() const
{
    const int height = UIResources::BrushHeight(RowTile);
    return height > 0 ? height : 60;
}

// Selection and ScrollRow keep their values. GetValidSelection gives -1 until an item stands at
// that index again, and UpdateScrollbar brings the row back into range.
void SkinViewControl::Clear()
{
    Items.clear();
}

void SkinViewControl::AddItem(int id, const wxBitmap& thumbnail, const wxString& name, const wxString& author,
                              const wxString& location, const wxString& uuid, bool shared, bool live)
{
    SkinViewItem item;
    item.id = id;
    item.uuid = uuid;
    item.name = name;
    item.author = author;
    item.location = location;
    // Scaled once here instead of at each paint, and to a square whatever the proportions of the
    // source. Without a valid picture the item's bitmap stays invalid and Draw shows only the
    // frame.
    if (thumbnail.IsOk()) {
        const wxImage scaled = thumbnail.ConvertToImage().Scale(SkinGridLayout::Thumbnail, SkinGridLayout::Thumbnail,
                                                               wxIMAGE_QUALITY_HIGH);
        item.thumbnail = wxBitmap(scaled);
    }
    item.shared = shared ? 1 : 0;
    item.live = live ? 1 : 0;
    Items.push_back(std::move(item));
}

// Sorts a list of indexes and then moves the items into that order, so whole items are not
// shuffled during the sort. Selection is an index and does not follow its item; a caller that
// wants the same item selected can look it up with FindItemByLocation. Items with equal keys may
// end up in any order, since std::sort is not stable.
void SkinViewControl::Sort(int mode, int flag)
{
    SortModeValue = mode;
    SortFlag = flag;
    const bool forward = flag != 0;
    std::vector<size_t> order(Items.size());
    std::iota(order.begin(), order.end(), 0);
    if (mode == ByName || mode == ByAuthor) {
        std::vector<wxString> keys;
        keys.reserve(Items.size());
        // Upper case makes the comparison ignore case, and building the keys beforehand converts
        // each string once rather than at each comparison.
        for (const SkinViewItem& item : Items)
            keys.push_back((mode == ByName ? item.name : item.author).Upper());
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return forward ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    } else if (mode == ByDate) {
        // Each file is looked at once: a file changing during the sort must
        // not make the order inconsistent.
        std::vector<long long> times;
        times.reserve(Items.size());
        for (const SkinViewItem& item : Items)
            times.push_back(ChangeTime(item.location));
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            // A nonzero flag means newest first here, but A to Z for names. Times 10, 30 and -1
            // become 30, 10, -1, so files that could not be examined come last.
            return forward ? times[a] > times[b] : times[a] < times[b];
        });
    } else {
        // Any mode other than name, author or date lands here; a nonzero flag puts the live items
        // first.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return forward ? Items[a].live > Items[b].live : Items[a].live < Items[b].live;
        });
    }
    std::vector<SkinViewItem> sorted;
    sorted.reserve(Items.size());
    for (size_t index : order)
        sorted.push_back(std::move(Items[index]));
    Items.swap(sorted);
    Refresh();
}

// Needed after the number of items or the client size changes. It also pulls ScrollRow back: with
// a range of 10 rows and 4 visible, a ScrollRow of 8 becomes 6.
void SkinViewControl::UpdateScrollbar()
{
    const wxSize client = GetClientSize();
    const SkinGridLayout layout(client.GetWidth(), client.GetHeight(), RowHeight());
    const int range = layout.ScrollRange(GetItemCount());
    // A partly visible row is not counted: 4.7 rows give a thumb of 4, which lets the last row be
    // scrolled fully into view.
    const int thumb = static_cast<int>(layout.visibleRows);
    ScrollRow = std::max(0, std::min(ScrollRow, std::max(0, range - thumb)));
    SetScrollbar(wxVERTICAL, ScrollRow, thumb, range, true);
}

// Takes any row and clamps it, so callers may pass ScrollRow - 1 at the top. The limits come from
// the scrollbar itself and are only as current as the last UpdateScrollbar. If the range is
// smaller than the thumb, the row is 0.
void SkinViewControl::ScrollTo(int row)
{
    const int range = GetScrollRange(wxVERTICAL);
    const int thumb = GetScrollThumb(wxVERTICAL);
    ScrollRow = std::max(0, std::min(row, std::max(0, range - thumb)));
    SetScrollPos(wxVERTICAL, ScrollRow, true);
    Refresh();
}

// The column and row counts are passed on with their fractions, unlike the whole column count that
// Draw uses.
void SkinViewControl::GetLayout(int& cellWidth, int& rowHeight, float& columns, float& visibleRows)
{
    const wxSize client = GetClientSize();
    const SkinGridLayout layout(client.GetWidth(), client.GetHeight(), RowHeight());
    cellWidth = layout.cellWidth;
    rowHeight = layout.rowHeight;
    columns = layout.columnsExact;
    visibleRows = layout.visibleRows;
}

int SkinViewControl::FindItemByLocation(const wxString& location) const
{
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].location == location)
            return static_cast<int>(i);
    }
    return -1;
}

int SkinViewControl::GetValidSelection() const
{
    return Selection >= 0 && Selection < GetItemCount() ? Selection : -1;
}

// Returns the item under the point and, as a side effect, sets the hover flags, the cursor and the
// hover text. When no item is hit it returns -1 before touching any of these, so they mean
// something only together with an index of 0 or more.
int SkinViewControl::HitTest(int x, int y, wxString* hoverText)
{
    const wxSize client = GetClientSize();
    const SkinGridLayout layout(client.GetWidth(), client.GetHeight(), RowHeight());
    const int index = layout.IndexAt(x, y, ScrollRow);
    if (index < 0 || index >= GetItemCount())
        return -1;
    const SkinViewItem& item = Items[static_cast<size_t>(index)];
    const int R = layout.rowHeight;
    const int m = layout.margin;
    const int top = layout.RowTop(y);
    // The integer division finds the left edge of the cell: with cells 200 wide, x = 450 lies in
    // column 2, which starts at 400. The text begins after the thumbnail and a margin on either
    // side of it.
    const int tx = (x / layout.cellWidth) * layout.cellWidth + SkinGridLayout::Thumbnail + 2 * m;
    DeleteHover = ShareHover = EmailHover = AuthorHover = ProfileHover = 0;
    wxString text;

    wxClientDC dc(this);
    dc.SetFont(RegularFont);
    const int byWidth = dc.GetTextExtent("by ").GetWidth();
    // Measured in the regular font although the name is painted bold, because Draw places the
    // author line by this same measure. The "X" gives an empty name the height of a line.
    const int nameHeight = dc.GetTextExtent(item.name.empty() ? wxString("X") : item.name).GetHeight();
    dc.SetFont(LinkFont);
    const wxSize author = dc.GetTextExtent(item.author);
    if (Inside(x, y, tx + byWidth, top + m + nameHeight, author.GetWidth(), author.GetHeight())) {
        AuthorHover = 1;
        text = "Author Profile";
    }
    // Buttons are measured up from the bottom margin of the row.
    const auto bottomZone = [&](int left, const wchar_t* image) {
        const int height = ImageHeight(image);
        return Inside(x, y, left, top + R - m - height, ImageWidth(image), height);
    };
    // Share and Profile take the same place; which one is there depends on whether the item is
    // shared.
    if (!item.shared) {
        if (bottomZone(tx, L"upload_arrow_small.png")) {
            ShareHover = 1;
            text = "Share";
        }
    } else if (bottomZone(tx, L"profile.png")) {
        ProfileHover = 1;
        text = "Echoverse Profile";
    }
    // The width of the share arrow is used even when the profile picture stands there, so Email
    // and Delete do not shift between shared and unshared items.
    const int emailLeft = tx + ImageWidth(L"upload_arrow_small.png") + 2 * m;
    if (bottomZone(emailLeft, L"mail_skin.png")) {
        EmailHover = 1;
        text = "Email";
    }
    const int deleteLeft = emailLeft + ImageWidth(L"mail_skin.png") + 2 * m;
    if (bottomZone(deleteLeft, L"delete_skin.png")) {
        DeleteHover = 1;
        text = "Delete";
    }
    const bool any = DeleteHover || ShareHover || EmailHover || AuthorHover || ProfileHover;
    SetCursor(wxCursor(any ? wxCURSOR_HAND : wxCURSOR_ARROW));
    if (hoverText != nullptr)
        *hoverText = text;
    return index;
}

void SkinViewControl::Draw(wxDC& dc, const wxRegion* update)
{
    const wxSize client = GetClientSize();
    const SkinGridLayout layout(client.GetWidth(), client.GetHeight(), RowHeight());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, client.GetWidth(), client.GetHeight());
    // With no whole column there are no cells to place, and the white background is all that is
    // painted.
    if (layout.columns <= 0)
        return;
    const int R = layout.rowHeight;
    const int w = layout.cellWidth;
    const int m = layout.margin;
    // With 3 columns and ScrollRow 2, painting starts at item 6.
    const int first = layout.columns * ScrollRow;
    // Rounded up so that the cut-off row at the bottom is painted too: 4.3 visible rows paint 5.
    const int rows = static_cast<int>(std::ceil(layout.visibleRows));
    const wxColour grey = wxColour(211, 211, 211);
    const wxBitmap share = Image(L"upload_arrow_small.png");
    const wxBitmap profile = Image(L"profile.png");
    const wxBitmap mail = Image(L"mail_skin.png");
    const wxBitmap remove = Image(L"delete_skin.png");
    const wxBitmap badge = Image(L"stream_skin.png");
    dc.SetFont(RegularFont);
    const int byWidth = dc.GetTextExtent("by ").GetWidth();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < layout.columns; ++c) {
            const int index = first + r * layout.columns + c;
            // Indexes only grow from here, so the first one past the end finishes the whole grid
            // and not just this row.
            if (index >= GetItemCount())
                return;
            const int x = c * w;
            // Each row takes one pixel more than its height, for the separating line: with R = 60,
            // row 2 starts at y = 122.
            const int y = r * (R + 1);
            // Cells wholly outside the damaged region are skipped; without a region all visible
            // cells are painted.
            if (update != nullptr && update->Contains(wxRect(x, y, w, R + 1)) == wxOutRegion)
                continue;
            SkinViewItem& item = Items[static_cast<size_t>(index)];
            const bool selected = index == Selection;
            dc.SetPen(selected ? *wxRED_PEN : *wxTRANSPARENT_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(x, y, w, R);
            // The red frame of the selected cell takes the place of its grey separators.
            if (!selected) {
                dc.SetPen(wxPen(grey));
                dc.DrawLine(x + w - 1, y, x + w - 1, y + R);
                dc.DrawLine(x, y + R, x + w, y + R);
            }
            if (item.thumbnail.IsOk())
                dc.DrawBitmap(item.thumbnail, x + m, y + m, true);
            dc.SetPen(wxPen(grey));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(x + m, y + m, SkinGridLayout::Thumbnail, SkinGridLayout::Thumbnail);

            const int tx = x + SkinGridLayout::Thumbnail + 2 * m;
            // The three margins lie left of the thumbnail, between it and the text, and right of
            // the text.
            const int textWidth = w - SkinGridLayout::Thumbnail - 3 * m;
            const int textHeight = R - 2 * m;
            dc.SetFont(BoldFont);
            dc.SetTextForeground(*wxBLACK);
            // Painting is what finds out whether the name fits; OnMouse reads the result to decide
            // whether to show the full name as a tooltip. A cell not painted keeps its earlier
            // value.
            item.nameTruncated =
                Helpers::DrawEllipsizedLabel(dc, wxRect(tx, y + m, textWidth, textHeight), item.name,
                                             wxALIGN_LEFT | wxALIGN_TOP) ? 1 : 0;
            dc.SetFont(RegularFont);
            const int y2 = y + m + dc.GetTextExtent(item.name.empty() ? wxString("X") : item.name).GetHeight();
            Helpers::DrawEllipsizedLabel(dc, wxRect(tx, y2, textWidth, textHeight), "by ", wxALIGN_LEFT | wxALIGN_TOP);
            dc.SetFont(LinkFont);
            dc.SetTextForeground(*wxBLUE);
            Helpers::DrawEllipsizedLabel(dc, wxRect(tx + byWidth, y2, textWidth, textHeight), item.author,
                                         wxALIGN_LEFT | wxALIGN_TOP);
            dc.SetFont(RegularFont);
            dc.SetTextForeground(*wxBLACK);

            const wxBitmap& firstButton = item.shared ? profile : share;
            // All the buttons and the badge share the top edge worked out from the first button's
            // height.
            const int yb = y + R - m - (firstButton.IsOk() ? firstButton.GetHeight() : 0);
            if (firstButton.IsOk())
                dc.DrawBitmap(firstButton, tx, yb, false);
            const int emailX = tx + (share.IsOk() ? share.GetWidth() : 0) + 2 * m;
            if (mail.IsOk())
                dc.DrawBitmap(mail, emailX, yb, true);
            if (remove.IsOk())
                dc.DrawBitmap(remove, emailX + (mail.IsOk() ? mail.GetWidth() : 0) + 2 * m, yb, true);
            if (item.live && badge.IsOk())
                dc.DrawBitmap(badge, x + w - m - badge.GetWidth(), yb, true);
        }
    }
}

// Left empty because Draw fills the whole client area; erasing first would only cause flicker.
void SkinViewControl::OnEraseBackground(wxEraseEvent&) {}

void SkinViewControl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRegion update = GetUpdateRegion();
    Draw(dc, &update);
}

void SkinViewControl::OnSize(wxSizeEvent& event)
{
    UpdateScrollbar();
    Refresh();
    // Skipping lets wxWidgets go on with its own size handling.
    event.Skip();
}

void SkinViewControl::OnScrollThumbTrack(wxScrollWinEvent& event)
{
    ScrollTo(event.GetPosition());
}

// Line and page steps both come here, and each moves by a single row.
void SkinViewControl::OnScrollDown(wxScrollWinEvent&)
{
    ScrollTo(ScrollRow + 1);
}

void SkinViewControl::OnScrollUp(wxScrollWinEvent&)
{
    ScrollTo(ScrollRow - 1);
}

// wxWidgets does not pass mouse and key events up to parents by itself. The coordinates are not
// converted, so the parent receives them relative to this control.
void SkinViewControl::HandToParent(wxEvent& event)
{
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
}

void SkinViewControl::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
        // Hit testing comes before the parent is told, so that it finds the selection and hover
        // flags already set for this click. A press beside the items sets the selection to -1.
        Selection = HitTest(event.GetX(), event.GetY(), nullptr);
        Refresh();
        // The parent gets a copy, so what its handlers do to the event, such as skipping it, does
        // not alter the one still being processed here.
        wxMouseEvent copy(event);
        HandToParent(copy);
    } else if (type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK) {
        wxMouseEvent copy(event);
        HandToParent(copy);
    } else if (type == wxEVT_MOTION) {
        // A drag with the left button belongs to the parent; hover is worked out only while no
        // button is down, so the flags set by the press survive the drag.
        if (event.LeftIsDown()) {
            wxMouseEvent copy(event);
            HandToParent(copy);
        } else if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
            wxString text;
            const int index = HitTest(event.GetX(), event.GetY(), &text);
            if (index < 0) {
                SetToolTip(wxString());
            } else {
                const SkinViewItem& item = Items[static_cast<size_t>(index)];
                // A button or link text comes first; the full name is shown only where the painted
                // one was shortened.
                SetToolTip(text.empty() && item.nameTruncated ? item.name : text);
            }
        }
    }
    event.Skip();
}

void SkinViewControl::OnMouseWheel(wxMouseEvent& event)
{
    const int rows = SkinGridLayout::WheelRows(event.GetWheelRotation(), event.GetWheelDelta());
    // Positive row counts move down the list, and ScrollTo stops at both ends.
    if (rows != 0)
        ScrollTo(ScrollRow + rows);
}

void SkinViewControl::OnKeyUp(wxKeyEvent& event)
{
    wxKeyEvent copy(event);
    HandToParent(copy);
}

}  // namespace Sonvia::UI::Controls
