#pragma once

#include "BasePanel.h"
#include "ColumnManager.h"
#include "SongDropTarget.h"
#include "SongRows.h"
#include "ViewWorker.h"

#include "api/IEventHandler.h"
#include "api/IMediaHost.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

#include <memory>
#include <vector>


namespace Sonvia::UI {
class ContextMenu;
namespace Controls {
class ListViewControl;
}
}  // namespace Sonvia::UI

namespace Sonvia::UI::Panels {

// The song list of one playlist: one row per visible entry in playlist order,
// the columns of its own column manager plus a filler, header clicks that
// sort, a column menu that shows and hides columns, a pairing column that
// pairs and unpairs entries with the loaded Echoverse, removal after a
// question, playing by double click or Enter, and drags out of it and drops
// onto it. Everything it changes goes through the playlist manager; its
// owner tells it when the playlist changed (RefreshList, RefreshEntry).
//
// The list is virtual: rows are served from the view's row model when they
// are drawn, so a library of any size fills at once.
//
// Life: constructed -> ShowCheckBoxes (optional) -> Initialize (columns,
// rows) -> ... -> Close (unsubscribed, list emptied) -> destroyed.
class SongView : public BasePanel, public API::IMediaHost, public SongDropTarget::Owner {
public:
    static constexpr int CheckBoxColumnId = -100;

    SongView(wxWindow* parent, int playlistId);
    ~SongView() override;

    void ShowCheckBoxes(bool on);
    bool IsAllChecked() const { return AllChecked; }
    // A new search text; with refresh, the rows follow at once.
    void SetFilter(const wxString& text, bool refresh);
    const wxString& GetFilter() const { return Filter; }
    // Playlists of at least this many entries are sorted and filtered on a
    // worker thread, the rows following when the new order is ready.
    static constexpr size_t DefaultBackgroundEntries = 5000;
    void SetBackgroundEntries(size_t count) { BackgroundEntries = count; }
    // A sort or filter still on its way.
    bool IsBusy() const { return Worker.IsBusy(); }
    // Rebuilds the rows, keeping the scroll position and the selected
    // entries, and following the playing entry when it was on screen.
    void RefreshList();
    void RefreshEntry(int entryIndex);

    void Initialize() override;
    void Close() override;

    // IMediaHost
    void GetSelection(std::vector<std::wstring>& out) override;
    void Execute(int command) override;
    bool Supports(int command) override;
    bool GetState(int command) override;

    // SongDropTarget::Owner
    wxDragResult OnDropEntries(int x, int y, const std::vector<PlaylistEntryRecord>& entries,
                               wxDragResult suggested) override;
    wxDragResult OnDropSkin(int x, int y, std::int32_t echoverseId, wxDragResult suggested) override;
    wxDragResult OnDropFiles(int x, int y, const wxArrayString& files, wxDragResult suggested) override;

    int GetPlaylistId() const { return PlaylistId; }
    int GetSortColumn() const { return SortColumn; }
    bool IsSortAscending() const { return SortAscending; }
    Controls::ListViewControl* GetList() const { return List; }
    const SongRows& GetRows() const { return Rows; }
    const std::vector<ColumnDescriptor>& GetColumnSet() const { return *ColumnRefs; }
    wxMenu& GetColumnMenu() { return ColumnMenu; }
    UI::ContextMenu* GetContextMenu() const { return ContextMenu; }
    // The list column showing the column id; -1 when none does.
    int ColumnOf(int id) const;
    // The entry indexes of the selected rows, in row order.
    std::vector<int> GetSelectedEntries() const;

    SONVIA_RESERVED_SLOTS

private:
    class OnPlaylistVisibilityChangeHandler : public API::IEventHandler {
    public:
        explicit OnPlaylistVisibilityChangeHandler(SongView* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS

    private:
        SongView* mOwner;
    };

    void BuildColumns();
    void BuildColumnMenu();
    void FitColumns();
    void InsertListColumn(int index, const ColumnDescriptor& record, int image);
    int PlayIndexWidth();
    // The header image a column shows when it is not the sort column.
    int OwnHeaderImage(int id) const;
    void SetHeaderImage(int column, int image);
    void UpdateVisibilityImage();
    void SortByColumn(int column);
    // Whether the playlist is large enough for the worker.
    bool InBackground();
    void FilterInBackground();
    // Found again on the worker once when the entries change meanwhile
    // (retry), then on the GUI thread.
    void SortInBackground(const std::vector<int>& keys, bool ascending, bool retry);
    void RemoveSelected();
    // Enter: the focused row when selected, else the first selected.
    void PlayFocused();
    void PlaySelected();
    void ApplyCheckAll();

    void OnSize(wxSizeEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnColumnRightClick(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnColumnBeginDrag(wxListEvent& event);
    void OnColumnDragging(wxListEvent& event);
    void OnColumnEndDrag(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnColumnMenu(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);

    const int PlaylistId;
    int SortColumn;
    bool SortAscending = true;
    Controls::ListViewControl* List = nullptr;
    ColumnManager Columns;
    std::vector<ColumnDescriptor>* ColumnRefs = nullptr;
    UI::ContextMenu* ContextMenu = nullptr;
    wxMenu ColumnMenu;
    int ImageWidth = 16;
    int ImageHeight = 16;
    int ResizeColumn = -1;
    int ResizeStartX = 0;
    std::vector<int> SelectedEntries;
    wxString Filter;
    int MenuColumn = 0;
    bool CheckBoxMode = false;
    bool AllChecked = false;
    bool DragFromHere = false;
    bool Initialized = false;
    bool Subscribed = false;
    SongRows Rows;
    OnPlaylistVisibilityChangeHandler VisibilityHandler;
    size_t BackgroundEntries = DefaultBackgroundEntries;
    ViewWorker Worker;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
