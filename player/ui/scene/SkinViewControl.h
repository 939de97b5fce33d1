#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace Sonvia::UI::Controls {

// One cell of the grid.
struct SkinViewItem {
    std::int32_t id = 0;
    wxString uuid;
    wxString reserved1;
    wxString name;
    wxString author;
    wxString location;
    wxString reserved2;
    wxBitmap thumbnail;
    int nameTruncated = 0;
    int shared = 0;
    int live = 0;
};

// The scrolling grid of Echoverse thumbnails of My Echoverses: each cell a
// thumbnail, the name, "by " and the author as a link, the Share (or
// Profile), Email and Delete buttons and a streaming badge. It draws,
// scrolls, sorts, keeps the selection and tells what lies under the
// pointer; clicks, drags and key releases go on to the parent, which acts.
class SkinViewControl : public wxPanel {
public:
    enum SortMode { ByName = 0, ByAuthor = 1, ByDate = 2, ByStreaming = 3 };

    SkinViewControl(wxWindow* parent, int id);
    ~SkinViewControl() override;

    void Clear();
    void AddItem(int id, const wxBitmap& thumbnail, const wxString& name, const wxString& author,
                 const wxString& location, const wxString& uuid, bool shared, bool live);
    void Sort(int mode, int flag);
    void UpdateScrollbar();
    void GetLayout(int& cellWidth, int& rowHeight, float& columns, float& visibleRows);
    int FindItemByLocation(const wxString& location) const;
    int HitTest(int x, int y, wxString* hoverText);

    int GetSelection() const { return Selection; }
    // The selection when it stands on an item; -1 otherwise.
    int GetValidSelection() const;
    void SetSelection(int index) { Selection = index; }
    int GetItemCount() const { return static_cast<int>(Items.size()); }
    const SkinViewItem& GetItem(int index) const { return Items.at(static_cast<size_t>(index)); }
    int GetSortMode() const { return SortModeValue; }
    int GetSortFlag() const { return SortFlag; }
    int GetScrollRow() const { return ScrollRow; }

    int DeleteHover = 0;
    int ShareHover = 0;
    int EmailHover = 0;
    int AuthorHover = 0;
    int ProfileHover = 0;

    // Paints the grid onto the context (the whole client area).
    void Draw(wxDC& dc, const wxRegion* update = nullptr);

private:
    int RowHeight() const;
    void ScrollTo(int row);

    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScrollThumbTrack(wxScrollWinEvent& event);
    void OnScrollDown(wxScrollWinEvent& event);
    void OnScrollUp(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void HandToParent(wxEvent& event);

    std::vector<SkinViewItem> Items;
    int Selection = -1;
    int SortModeValue = ByDate;
    int SortFlag = 1;
    int ScrollRow = 0;
    wxBrush RowTile;
    wxFont RegularFont;
    wxFont BoldFont;
    wxFont LinkFont;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
