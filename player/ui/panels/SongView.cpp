/*
 * Shows a playlist in a virtual list that takes its cells from Rows, and turns clicks, keys, menu
 * commands and drops into calls on the playlist manager. Initialize builds images, columns and
 * first rows, and Close empties them; in between, RefreshList brings a new order or filter to the
 * screen. Large playlists are filtered and sorted through Worker, small ones at once. The list
 * speaks in rows and the manager in entry indexes, so handlers translate through Rows. ColumnRefs
 * and the list's columns must keep the same order, with one filler column last.
 */
#include "SongView.h"

#include "ContextMenu.h"
#include "DragRuns.h"
#include "MenuPopups.h"
#include "ImageListControl.h"
#include "ListViewControl.h"
#include "ModalBox.h"
#include "PlaylistEntryDataObject.h"
#include "UIResources.h"
#include "logic/SongCellFormat.h"
#include "logic/SongSortKeys.h"

#include "ImportManager.h"
#include "Library.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "manager/PlaylistFilterJob.h"
#include "manager/PlaylistManager.h"
#include "manager/PlaylistSortJob.h"
#include "model/PlaylistViewColumn.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>
#include <set>

namespace Sonvia::UI::Panels {

namespace Column = Services::PlaylistViewColumn;
using Services::Playlist;
using Services::PlaylistItem;
using Services::PlaylistManager;

namespace {

constexpr int ListId = 0;
constexpr int NowPlayingId = -2;
constexpr int StreamId = -3;
constexpr int PairingId = -1;
// A playlist id, not a column id: it has the same value as NowPlayingId, but the two belong to
// separate sets of numbers.
constexpr int LibraryPlaylistId = -2;

// Context menu commands.
constexpr int DeleteCommand = 1;
constexpr int UploadCommand = 2;
constexpr int UploadFileCommand = 6;
constexpr int PlayEchoverseCommand = 11;
constexpr int PlaySongCommand = 12;
constexpr int PlayCommand = 13;

// Initialize adds eight images, indexes 0 to 7, so these two numbers come directly after them. One
// more image added there would take index 8.
constexpr int CheckedImage = 8;
constexpr int UncheckedImage = 9;

PlaylistManager* Playlists()
{
    return CoreImp::Get().GetPlaylistManager();
}

}  // namespace

wxBEGIN_EVENT_TABLE(SongView, BasePanel)
    EVT_SIZE(SongView::OnSize)
    EVT_LIST_ITEM_ACTIVATED(ListId, SongView::OnItemActivated)
    EVT_LIST_BEGIN_DRAG(ListId, SongView::OnBeginDrag)
    EVT_LIST_COL_RIGHT_CLICK(ListId, SongView::OnColumnRightClick)
    EVT_LIST_COL_CLICK(ListId, SongView::OnColumnClick)
    EVT_LIST_COL_BEGIN_DRAG(ListId, SongView::OnColumnBeginDrag)
    EVT_LIST_COL_DRAGGING(ListId, SongView::OnColumnDragging)
    EVT_LIST_COL_END_DRAG(ListId, SongView::OnColumnEndDrag)
    EVT_LIST_KEY_DOWN(ListId, SongView::OnListKeyDown)
    EVT_LIST_ITEM_RIGHT_CLICK(ListId, SongView::OnItemRightClick)
    EVT_LEFT_DOWN(SongView::OnLeftDown)
    EVT_RIGHT_DOWN(SongView::OnRightDown)
    EVT_MENU(wxID_ANY, SongView::OnColumnMenu)
    EVT_PAINT(SongView::OnPaint)
wxEND_EVENT_TABLE()

SongView::SongView(wxWindow* parent, int playlistId)
    : BasePanel(parent),
      PlaylistId(playlistId),
      SortColumn(playlistId == LibraryPlaylistId ? Column::SONG_NAME : Column::PLAY_INDEX),
      Columns(playlistId),
      Rows(playlistId, &Columns.GetColumns()),
      VisibilityHandler(this),
      Worker(L"sort and filter")
{
    // A virtual list stores no cells: it knows only the item count and asks its row source for
    // what it draws. Rows must therefore be rebuilt before the count is raised.
    List = new Controls::ListViewControl(this, ListId, wxLC_REPORT | wxLC_VIRTUAL | wxLC_VRULES | wxBORDER_NONE);
    List->SetRowSource(&Rows);
    // The window takes ownership of its drop target, so the destructor does not delete it.
    List->SetDropTarget(new SongDropTarget(this));
    ContextMenu = new UI::ContextMenu(this);
    SetSizeHints(-1, 100, -1, -1);
    SetBackgroundColour(*wxWHITE);
    SetForegroundColour(*wxBLACK);
}

SongView::~SongView()
{
    // The worker's tasks hold this pointer, so it is stopped before anything they use goes away.
    // Subscribed is false when Close has run already, which avoids a second Unsubscribe.
    Worker.Stop();
    if (Subscribed) {
        if (PlaylistManager* playlists = Playlists())
            playlists->PlaylistVisibilityChange.Unsubscribe(&VisibilityHandler);
    }
    // The list goes with the window; it must not ask the rows for cells then.
    if (List != nullptr)
        List->SetRowSource(nullptr);
    delete ContextMenu;
}

// The check box column itself is inserted by BuildColumns, so the mode has to be set before
// Initialize runs it.
void SongView::ShowCheckBoxes(bool on)
{
    CheckBoxMode = on;
    List->SetCheckBoxes(on);
}

// With refresh false the text is only stored; it takes effect when the playlist is next asked for
// with Filter, for example by RefreshList.
void SongView::SetFilter(const wxString& text, bool refresh)
{
    if (text == Filter)
        return;
    Filter = text;
    if (!refresh)
        return;
    if (InBackground())
        FilterInBackground();
    else
        RefreshList();
}

bool SongView::InBackground()
{
    // Asked without a filter, the manager would show every entry again.
    PlaylistManager* playlists = Playlists();
    Playlist* playlist = playlists != nullptr ? playlists->FindLoadedPlaylist(PlaylistId) : nullptr;
    // The size counts hidden entries too, since a filter or a sort has to look at those as well.
    // Before Initialize and after Close the answer is false.
    return Initialized && playlist != nullptr && playlist->GetEntries().size() >= BackgroundEntries;
}

void SongView::FilterInBackground()
{
    // The filter as it stands when the work starts: typing on while an
    // earlier filter runs leaves only the last one waiting.
    Worker.Start([this]() -> ViewWorker::Task {
        PlaylistManager* playlists = Playlists();
        if (playlists == nullptr)
            return {};
        const std::wstring filter = Filter.ToStdWstring();
        std::shared_ptr<Services::PlaylistFilterJob> job = playlists->PrepareFilter(PlaylistId, filter);
        // The shared pointer keeps the job alive for both steps. The first step touches nothing
        // but the job; the second reaches the manager and the list, so it belongs on the GUI
        // thread.
        return {[job] { job->Run(); },
                [this, job] {
                    // The entries changed meanwhile: the refresh filters them itself.
                    if (PlaylistManager* playlists = Playlists())
                        playlists->FinishFilter(PlaylistId, *job);
                    RefreshList();
                }};
    });
}

int SongView::OnPlaylistVisibilityChangeHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    mOwner->UpdateVisibilityImage();
    return 0;
}

// ---- life --------------------------------------------------------------------------------

void SongView::Initialize()
{
    if (PlaylistManager* playlists = Playlists()) {
        playlists->PlaylistVisibilityChange.Subscribe(&VisibilityHandler);
        Subscribed = true;
    }
    BasePanel::Initialize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(List, 1, wxEXPAND, 0);
    SetSizer(sizer, true);

    const UIResources& look = UIResources::Get();
    const wxImage& playing = look.GetImage(L"playing_blue.png");
    // The "playing" image sets the size of the whole image list; if it cannot be read, the sizes
    // ImageWidth and ImageHeight already hold are used.
    if (playing.IsOk()) {
        ImageWidth = playing.GetWidth();
        ImageHeight = playing.GetHeight();
    }
    auto* images = new Controls::ImageListControl(ImageWidth, ImageHeight, true);
    // The order must match SongRows::Image, because cells and headers refer to images by number:
    // "match.png" is the fifth name and so has index 4, MatchImage.
    for (const wchar_t* name : {L"empty_2x16.png", L"sort_up.png", L"sort_down.png", L"playing_blue.png", L"match.png",
                                L"playlist_open.png", L"stream.png", L"stream_header_mac.png"}) {
        wxImage image = look.GetImage(name);
        // A blank image stands in for one that cannot be read. Leaving it out would shift the
        // index of every image after it.
        if (!image.IsOk())
            image = wxImage(ImageWidth, ImageHeight, true);
        images->Add(image);
    }
    List->SetImageList(images);

    // Points at the vector that Columns hands out, not at a copy, so widths written through it are
    // kept there.
    ColumnRefs = &Columns.GetColumns();
    BuildColumns();
    BuildColumnMenu();
    // Must be set before RefreshList, which returns at once while it is false.
    Initialized = true;
    RefreshList();
}

// Stops the worker first, so that no finishing step refills the list while it is emptied. With
// Initialized false, RefreshList, RefreshEntry and FitColumns do nothing, and late events find no
// work. Clearing Subscribed keeps the destructor from unsubscribing again.
void SongView::Close()
{
    Worker.Stop();
    if (PlaylistManager* playlists = Playlists(); playlists != nullptr && Subscribed)
        playlists->PlaylistVisibilityChange.Unsubscribe(&VisibilityHandler);
    Subscribed = false;
    Rows.Clear();
    List->SetItemCount(0);
    List->DeleteAllColumns();
    Initialized = false;
}

// ---- columns -----------------------------------------------------------------------------

int SongView::ColumnOf(int id) const
{
    // ColumnRefs is null until Initialize sets it. Callers take -1 to mean that the column is not
    // shown.
    if (ColumnRefs == nullptr)
        return -1;
    for (size_t i = 0; i < ColumnRefs->size(); ++i) {
        if ((*ColumnRefs)[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Measures the number of entries, the largest play number the column has to show, with a space on
// both sides, and adds 15 pixels: 1200 entries measure " 1200 ". Hidden entries count too, so the
// width does not jump while a filter is typed.
int SongView::PlayIndexWidth()
{
    size_t count = 0;
    if (PlaylistManager* playlists = Playlists()) {
        if (Playlist* playlist = playlists->FindLoadedPlaylist(PlaylistId))
            count = playlist->GetEntries().size();
    }
    wxClientDC dc(List);
    dc.SetFont(List->GetFont());
    int width = 0;
    int height = 0;
    dc.GetTextExtent(wxString::Format(" %lu ", static_cast<unsigned long>(count)), &width, &height);
    return width + 15;
}

// Gives the image a column header has when it carries no sort arrow; -1 means none. The now
// playing column shows one only while the playlists are hidden, when a click on that header brings
// them back.
int SongView::OwnHeaderImage(int id) const
{
    switch (id) {
    case PairingId:
        return SongRows::MatchImage;
    case StreamId:
        return SongRows::StreamHeaderImage;
    case CheckBoxColumnId:
        return AllChecked ? CheckedImage : UncheckedImage;
    case NowPlayingId: {
        PlaylistManager* playlists = Playlists();
        return playlists != nullptr && !playlists->ArePlaylistsVisible() ? SongRows::OpenImage : -1;
    }
    default:
        return -1;
    }
}

// The mask limits the change to the image, so the header's text and width stay as they are. A
// column of -1, as ColumnOf gives for one not shown, is ignored.
void SongView::SetHeaderImage(int column, int image)
{
    if (column < 0 || column >= List->GetColumnCount())
        return;
    wxListItem item;
    item.SetMask(wxLIST_MASK_IMAGE);
    item.SetImage(image);
    List->SetColumn(column, item);
}

void SongView::InsertListColumn(int index, const ColumnDescriptor& record, int image)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_IMAGE);
    item.SetText(record.name);
    item.SetWidth(record.width);
    item.SetImage(image);
    List->InsertColumn(index, item);
}

void SongView::BuildColumns()
{
    // Called for its effect, the result being dropped: PlayIndexWidth counts the entries of the
    // loaded playlist and would measure " 0 " if it were not loaded yet.
    if (PlaylistManager* playlists = Playlists())
        playlists->GetPlaylist(PlaylistId, Filter.ToStdWstring());
    // Added only when absent, so building twice gives one box column. It has to be the first:
    // RefreshList, ApplyCheckAll and OnColumnClick take column 0 for it.
    if (CheckBoxMode && ColumnOf(CheckBoxColumnId) < 0) {
        ColumnDescriptor box;
        box.id = CheckBoxColumnId;
        box.width = ImageWidth + 2;
        ColumnRefs->insert(ColumnRefs->begin(), box);
    }
    for (size_t i = 0; i < ColumnRefs->size(); ++i) {
        ColumnDescriptor& record = (*ColumnRefs)[i];
        if (record.id == Column::PLAY_INDEX)
            record.width = PlayIndexWidth();
        const int image = record.id == SortColumn ? (SortAscending ? SongRows::SortUpImage : SongRows::SortDownImage)
                                                  : OwnHeaderImage(record.id);
        InsertListColumn(static_cast<int>(i), record, image);
    }
    // The filler has no record in ColumnRefs; its index equals the number of records. Rows finds
    // no column id for it and leaves its cells empty, and FitColumns gives it the width left over.
    ColumnDescriptor filler;
    InsertListColumn(static_cast<int>(ColumnRefs->size()), filler, -1);
}

// Empties the menu and fills it again from the column table. Column ids serve as the menu ids,
// which lets OnColumnMenu find the column from the event alone.
void SongView::BuildColumnMenu()
{
    while (ColumnMenu.GetMenuItemCount() > 0)
        ColumnMenu.Destroy(ColumnMenu.FindItemByPosition(0));
    for (const auto& [id, record] : Services::Library::GetColumnTable()) {
        if (record.inColumnMenu == 0)
            continue;
        ColumnMenu.AppendCheckItem(id, record.name);
        ColumnMenu.Check(id, ColumnOf(id) >= 0);
    }
}

// Brings the list's column widths in line with the records and gives the rest to the filler. In a
// client area 600 wide, columns totalling 350 leave it 250; columns totalling 700 leave it 0.
void SongView::FitColumns()
{
    if (ColumnRefs == nullptr || !Initialized)
        return;
    const int width = GetClientSize().GetWidth();
    int total = 0;
    for (size_t i = 0; i < ColumnRefs->size(); ++i) {
        ColumnDescriptor& record = (*ColumnRefs)[i];
        if (record.id == Column::PLAY_INDEX)
            record.width = PlayIndexWidth();
        record.width = std::max(record.width, record.minimumWidth);
        // Only a width that differs is set, which spares the list needless updates, as this runs
        // on each size event and during a drag.
        if (List->GetColumnWidth(static_cast<int>(i)) != record.width)
            List->SetColumnWidth(static_cast<int>(i), record.width);
        total += record.width;
    }
    const int filler = static_cast<int>(ColumnRefs->size());
    if (filler < List->GetColumnCount()) {
        const int rest = total < width ? width - total : 0;
        if (List->GetColumnWidth(filler) != rest)
            List->SetColumnWidth(filler, rest);
    }
}

// When the list is sorted by this column, its header keeps the sort arrow and the open image is
// not shown.
void SongView::UpdateVisibilityImage()
{
    const int column = ColumnOf(NowPlayingId);
    if (column >= 0 && SortColumn != NowPlayingId)
        SetHeaderImage(column, OwnHeaderImage(NowPlayingId));
}

// ---- rows --------------------------------------------------------------------------------

std::vector<int> SongView::GetSelectedEntries() const
{
    // Returns entry indexes, not rows. Rows follow the playlist order, so the indexes ascend and
    // the first is the lowest. They hold only until the entries change.
    std::vector<int> entries;
    for (long row = List->GetFirstSelected(); row >= 0; row = List->GetNextSelected(row)) {
        const int entry = Rows.EntryOfRow(row);
        if (entry >= 0)
            entries.push_back(entry);
    }
    return entries;
}

// Notes the selection, the focus and the playing entry by database id, takes the new rows and
// finds those entries again. Until Rows.Rebuild, Rows still describes the old rows although the
// playlist may already have a new order, so whatever is needed from the old state must be read
// before that call.
void SongView::RefreshList()
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr || !Initialized)
        return;
    Playlist* playlist = playlists->GetPlaylist(PlaylistId, Filter.ToStdWstring());
    const long oldCount = Rows.GetCount();
    long top = oldCount > 0 ? std::max(0L, List->GetTopItem()) : 0;
    const long page = List->GetCountPerPage();

    // The entries selected now, by their database id: the rows move when the
    // playlist is sorted or filtered. The focused one keeps the focus.
    std::set<int> selectedIds;
    for (long row = List->GetFirstSelected(); row >= 0; row = List->GetNextSelected(row))
        selectedIds.insert(Rows.EntryIdOfRow(row));
    const long focusedRow = oldCount > 0 ? List->GetFocusedItem() : -1;
    // The focus is remembered only when it rests on a selected row, since it is given back while
    // the selection is restored.
    const int focusedId = focusedRow >= 0 && List->IsSelected(focusedRow) ? Rows.EntryIdOfRow(focusedRow) : -1;

    // Whether the playing entry was on screen.
    int currentId = -1;
    if (playlists->GetActivePlaylistId() == PlaylistId) {
        const int current = playlists->GetCurrentIndex();
        if (current >= 0 && static_cast<size_t>(current) < playlist->GetEntries().size())
            currentId = playlist->GetEntries()[static_cast<size_t>(current)].GetEntryId();
    }
    bool keepPlaying = false;
    // Looks through the old rows from the top one to a page below, both ends included: with top 40
    // and a page of 20, rows 40 to 60.
    for (long row = top; currentId >= 0 && row <= top + page && row < oldCount; ++row)
        keepPlaying = keepPlaying || Rows.EntryIdOfRow(row) == currentId;

    List->Freeze();
    // The list keeps the selection by row number. Without this the old numbers would stay selected
    // and mark whatever entries land there. Row -1 stands for all rows.
    if (oldCount > 0)
        List->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (CheckBoxMode) {
        List->ClearChecks();
        SetHeaderImage(0, AllChecked ? CheckedImage : UncheckedImage);
    }

    // The sort column's header image.
    const int oldSortColumn = ColumnOf(SortColumn);
    // The arrow comes off here, before GetSortOrder replaces SortColumn and the old column is no
    // longer known.
    if (oldSortColumn >= 0)
        SetHeaderImage(oldSortColumn, OwnHeaderImage(SortColumn));
    playlists->GetSortOrder(PlaylistId, SortColumn, SortAscending);
    const int sortColumn = ColumnOf(SortColumn);
    if (sortColumn >= 0) {
        // A shuffled playlist follows no column, so the header shows its own image instead of an
        // arrow.
        const int image = playlists->IsShuffled(PlaylistId)
                              ? OwnHeaderImage(SortColumn)
                              : (SortAscending ? SongRows::SortUpImage : SongRows::SortDownImage);
        SetHeaderImage(sortColumn, image);
    }
    UpdateVisibilityImage();

    Rows.Rebuild(playlist);
    const long count = Rows.GetCount();
    List->SetItemCount(count);
    for (long row = 0; row < count; ++row) {
        const int id = Rows.EntryIdOfRow(row);
        // If the playing entry was on screen, the view follows it. With top 10 and a page of 20,
        // an entry that moves from row 15 to row 80 is selected and becomes the top row; at row 25
        // it is still in view and nothing is done. The earlier selection is restored only when the
        // playing entry was not on screen.
        if (keepPlaying && id == currentId && (row < top || row > top + page)) {
            List->SelectItem(row);
            top = row;
        }
        if (!keepPlaying && !selectedIds.empty() && selectedIds.count(id) != 0) {
            List->SelectItem(row);
            if (id == focusedId)
                List->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        }
    }
    List->Thaw();

    if (count > 0) {
        // The new list may be shorter: a top row of 90 becomes 11 when a filter leaves 12 rows.
        top = std::min(top, count - 1);
        const long now = std::max(0L, List->GetTopItem());
        if (now != top) {
            wxRect rect;
            List->GetItemRect(0, rect);
            // ScrollList takes pixels in a report list, so the distance in rows is multiplied by
            // the row height: 40 rows of 18 pixels make 720. A negative distance scrolls up.
            List->ScrollList(0, static_cast<int>((top - now) * rect.GetHeight()));
        }
    }
    List->Refresh();
}

// Redraws a single row without taking the rows again. The row comes from the last Rebuild, so an
// entry that was hidden then has none, and one hidden since is not redrawn.
void SongView::RefreshEntry(int entryIndex)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr || !Initialized)
        return;
    Playlist* playlist = playlists->GetPlaylist(PlaylistId, Filter.ToStdWstring());
    const long row = Rows.RowOfEntry(entryIndex);
    if (row < 0 || entryIndex < 0 || static_cast<size_t>(entryIndex) >= playlist->GetEntries().size())
        return;
    if (playlist->GetEntries()[static_cast<size_t>(entryIndex)].IsVisible())
        List->RefreshItem(row);
}

// ---- sorting and the header --------------------------------------------------------------

void SongView::SortByColumn(int column)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr || column < 0 || static_cast<size_t>(column) >= ColumnRefs->size())
        return;
    const int id = (*ColumnRefs)[static_cast<size_t>(column)].id;
    const bool shuffled = playlists->IsShuffled(PlaylistId);
    if (shuffled)
        playlists->SetShuffle(PlaylistId, false);
    // A click on the column already sorted by turns the order round; a different column starts
    // ascending. After a shuffle the same column starts ascending too, because its old direction
    // was no longer on show.
    if (id == SortColumn && !shuffled) {
        SortAscending = !SortAscending;
    } else {
        const int old = ColumnOf(SortColumn);
        if (old >= 0)
            SetHeaderImage(old, OwnHeaderImage(SortColumn));
        SortColumn = id;
        SortAscending = true;
    }
    // The arrow is set before the sort, so the click shows at once even when the work goes to the
    // background.
    SetHeaderImage(column, SortAscending ? SongRows::SortUpImage : SongRows::SortDownImage);
    const std::vector<int> keys = SongSortKeys(SortColumn);
    const bool ascending = SortAscending;
    if (!InBackground()) {
        playlists->SortPlaylist(PlaylistId, keys, ascending, true);
        return;
    }
    // The rows keep the old order until the new one is ready; the playlist's
    // update then refreshes them, keeping the selection and the playing row.
    SortInBackground(keys, ascending, true);
}

// If the entries changed while the job ran, FinishSort refuses the result. The first time the sort
// is started again with retry false; if that fails as well, SortPlaylist does it directly. So a
// playlist that keeps changing costs two background runs at most.
void SongView::SortInBackground(const std::vector<int>& keys, bool ascending, bool retry)
{
    Worker.Start([this, keys, ascending, retry]() -> ViewWorker::Task {
        PlaylistManager* playlists = Playlists();
        if (playlists == nullptr)
            return {};
        std::shared_ptr<Services::PlaylistSortJob> job = playlists->PrepareSort(PlaylistId, keys, ascending);
        if (job == nullptr)
            return {};
        return {[job] { job->Run(); },
                [this, job, keys, ascending, retry] {
                    PlaylistManager* playlists = Playlists();
                    // The entries changed meanwhile: the order is found again from them.
                    if (playlists != nullptr && !playlists->FinishSort(PlaylistId, *job, true)) {
                        if (retry)
                            SortInBackground(keys, ascending, false);
                        else
                            playlists->SortPlaylist(PlaylistId, keys, ascending, true);
                    }
                    // The playlist's old storage is as large as the playlist.
                    Worker.Release(std::make_shared<std::vector<Services::PlaylistItem>>(job->TakeSpare()));
                }};
    });
}

// Gives each row the state of AllChecked and shows the same state in the header of column 0, the
// check box column.
void SongView::ApplyCheckAll()
{
    for (long row = 0; row < List->GetItemCount(); ++row)
        List->SetItemChecked(row, AllChecked);
    SetHeaderImage(0, AllChecked ? CheckedImage : UncheckedImage);
}

void SongView::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    // The filler's index equals the number of records, so a click on its header ends here.
    if (ColumnRefs == nullptr || column < 0 || static_cast<size_t>(column) >= ColumnRefs->size())
        return;
    const ColumnDescriptor& record = (*ColumnRefs)[static_cast<size_t>(column)];
    PlaylistManager* playlists = Playlists();
    // While the playlists are hidden, a click on the now playing header shows them instead of
    // sorting.
    if (record.id == NowPlayingId && playlists != nullptr && !playlists->ArePlaylistsVisible())
        playlists->SetPlaylistsVisible(true);
    else if (record.flag2 != 0)
        SortByColumn(column);
    if (column == 0 && CheckBoxMode) {
        AllChecked = !AllChecked;
        ApplyCheckAll();
    }
}

void SongView::OnColumnRightClick(wxListEvent& event)
{
    MenuColumn = event.GetColumn();
    // The place is kept for OnColumnMenu, which inserts a new column there. A click outside the
    // columns gives -1 and becomes 0; a click on the filler gives the number of records, so the
    // new column goes last.
    if (ColumnRefs != nullptr)
        MenuColumn = std::clamp(MenuColumn, 0, static_cast<int>(ColumnRefs->size()));
    ColumnMenu.UpdateUI(this);
    PopUpMenu(this, ColumnMenu);
}

void SongView::OnColumnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    const auto& catalogue = Services::Library::GetColumnTable();
    const auto found = catalogue.find(id);
    // The event table sends menu commands of any id here. One that is not a column of the menu is
    // skipped, so that other handlers can get it.
    if (found == catalogue.end() || found->second.inColumnMenu == 0 || ColumnRefs == nullptr) {
        event.Skip();
        return;
    }
    Freeze();
    const int shown = ColumnOf(id);
    if (shown >= 0) {
        // The record and the list column go together, or the indexes of the two would no longer
        // agree. ColumnRefs is taken again after the change.
        Columns.RemoveColumn(id);
        ColumnRefs = &Columns.GetColumns();
        ColumnMenu.Check(id, false);
        List->DeleteColumn(shown);
        // Keeps the insert place at the same spot: with MenuColumn 5 and column 2 removed, it
        // becomes 4.
        if (MenuColumn > shown)
            --MenuColumn;
    } else {
        // The place is at most the number of records, which is the filler's index, so a new column
        // goes in before the filler and the filler stays last.
        const int at = std::clamp(MenuColumn, 0, static_cast<int>(ColumnRefs->size()));
        Columns.InsertColumn(at, id);
        ColumnRefs = &Columns.GetColumns();
        ColumnMenu.Check(id, true);
        InsertListColumn(at, (*ColumnRefs)[static_cast<size_t>(at)], SongRows::EmptyImage);
    }
    FitColumns();
    List->Refresh();
    Thaw();
}

void SongView::OnColumnBeginDrag(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (ColumnRefs == nullptr || column < 0 || static_cast<size_t>(column) >= ColumnRefs->size() ||
        (*ColumnRefs)[static_cast<size_t>(column)].resizable == 0) {
        // Vetoing stops the drag before the edge moves. The filler, which has no record, is
        // refused in the same way as a column that is not resizable.
        event.Veto();
        return;
    }
    // Tells OnColumnDragging and OnColumnEndDrag which column is being resized; OnColumnEndDrag
    // sets it back to -1.
    ResizeColumn = column;
    ResizeStartX = ScreenToClient(wxGetMousePosition()).x;
    event.Skip();
}

void SongView::OnColumnDragging(wxListEvent& event)
{
    event.Skip();
    if (ColumnRefs == nullptr || ResizeColumn < 0 || static_cast<size_t>(ResizeColumn) >= ColumnRefs->size())
        return;
    // The header moves the edge itself; the record follows it, never below
    // the column's smallest width.
    ColumnDescriptor& record = (*ColumnRefs)[static_cast<size_t>(ResizeColumn)];
    const int x = ScreenToClient(wxGetMousePosition()).x;
    // With a smallest width of 40, an edge dragged to 25 gives a record of 40, and FitColumns then
    // sets the list's column back to 40 and adjusts the filler.
    const int width = std::max(List->GetColumnWidth(ResizeColumn), record.minimumWidth);
    record.width = width;
    ResizeStartX = x;
    FitColumns();
}

void SongView::OnColumnEndDrag(wxListEvent& event)
{
    event.Skip();
    if (ColumnRefs != nullptr && ResizeColumn >= 0 && static_cast<size_t>(ResizeColumn) < ColumnRefs->size()) {
        ColumnDescriptor& record = (*ColumnRefs)[static_cast<size_t>(ResizeColumn)];
        record.width = std::max(List->GetColumnWidth(ResizeColumn), record.minimumWidth);
        // Runs once this event has been dealt with, so the list's own handling of the drag's end
        // cannot overwrite the widths set here.
        CallAfter([this] { FitColumns(); });
    }
    ResizeColumn = -1;
}

// ---- mouse, keys, menus --------------------------------------------------------------------

void SongView::OnSize(wxSizeEvent& event)
{
    // The filler's width depends on the client width, so it is worked out anew on each change of
    // size.
    FitColumns();
    event.Skip();
}

void SongView::OnPaint(wxPaintEvent& event)
{
    event.Skip();
}

// A click inside the pairing column matches the entry with the current skin or takes its match
// away. Other clicks are skipped, so the list can handle them.
void SongView::OnLeftDown(wxMouseEvent& event)
{
    const long row = List->HitTestRow(event.GetX(), event.GetY());
    const int pairing = ColumnOf(PairingId);
    if (pairing < 0 || row < 0) {
        event.Skip();
        return;
    }
    int left = 0;
    for (int column = 0; column < pairing; ++column)
        left += List->GetColumnWidth(column);
    // The column edges are sums of widths from the first column on, so the mouse position has to
    // be counted from there too, also when the list is scrolled sideways. With widths of 20 and
    // 200 before a pairing column of 18, x from 221 to 237 counts as a hit; the edges 220 and 238
    // do not.
    const int x = List->CalcUnscrolledPosition(wxPoint(event.GetX(), event.GetY())).x;
    const int right = left + List->GetColumnWidth(pairing);
    PlaylistManager* playlists = Playlists();
    PlaylistItem* entry = Rows.Entry(row);
    if (x <= left || x >= right || playlists == nullptr || entry == nullptr) {
        event.Skip();
        return;
    }
    const int index = Rows.EntryOfRow(row);
    if (entry->HasSkin())
        playlists->RemoveEntrySkin(PlaylistId, index);
    else
        playlists->AssignCurrentSkin(PlaylistId, index);
}

void SongView::OnRightDown(wxMouseEvent& event)
{
    int flags = 0;
    const long row = List->HitTest(event.GetPosition(), flags);
    // Only a click on a row's label or icon is passed on. One on the empty space below the rows
    // ends here.
    if (row >= 0 && (flags & (wxLIST_HITTEST_ONITEMLABEL | wxLIST_HITTEST_ONITEMICON | wxLIST_HITTEST_ONITEMSTATEICON)))
        event.Skip();
}

void SongView::OnItemRightClick(wxListEvent&)
{
    ContextMenu->UpdateItems();
    PopUpMenu(this, *ContextMenu);
}

void SongView::OnItemActivated(wxListEvent& event)
{
    // The manager wants the entry index, which differs from the row once a filter hides something:
    // with entry 0 hidden, row 0 is entry 1.
    const int entry = Rows.EntryOfRow(event.GetIndex());
    if (PlaylistManager* playlists = Playlists(); playlists != nullptr && entry >= 0)
        playlists->PlayEntry(PlaylistId, entry, true);
}

void SongView::OnListKeyDown(wxListEvent& event)
{
    const int key = event.GetKeyCode();
    // Backspace counts as well, because the main delete key of a Mac keyboard reports that code.
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE || key == WXK_BACK) {
        RemoveSelected();
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        PlayFocused();
    } else {
        // The list's own keys (arrows, type-ahead) and the menu bar's
        // shortcuts come only from a key it has not taken.
        event.Skip();
    }
}

// ---- commands ------------------------------------------------------------------------------

void SongView::RemoveSelected()
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr || !playlists->CanRemoveSongs(PlaylistId))
        return;
    SelectedEntries = GetSelectedEntries();
    if (SelectedEntries.empty())
        return;
    const wxString question =
        PlaylistId == LibraryPlaylistId
            ? "Are you sure you want to permanently remove the selected song(s) from your Sonvia music library?"
            : "Do you want to remove the selected song(s) from this playlist";
    if (ModalBox::Show(this, question, "Remove Songs", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES)
        return;
    // A copy of the member, so the removal and the row lookup below use the same indexes even if
    // SelectedEntries is filled again meanwhile.
    const std::vector<int> removed = SelectedEntries;
    playlists->RemoveEntries(PlaylistId, removed, false);
    // Selects the entry before the first removed one, whose index the removal does not shift:
    // after removing 5, 7 and 8, entry 4. When entry 0 was removed, or a filter hides the entry
    // before, nothing is selected.
    if (removed.front() > 0) {
        const long row = Rows.RowOfEntry(removed.front() - 1);
        if (row >= 0)
            List->SelectItem(row);
    }
}

void SongView::PlayFocused()
{
    // The row Enter activates: the focused one when it is selected, else
    // the first selected (the focus can rest on an unselected row).
    const long focused = List->GetFocusedItem();
    const int entry = focused >= 0 && List->IsSelected(focused) ? Rows.EntryOfRow(focused) : -1;
    if (PlaylistManager* playlists = Playlists(); playlists != nullptr && entry >= 0)
        playlists->PlayEntry(PlaylistId, entry, true);
    else
        PlaySelected();
}

void SongView::PlaySelected()
{
    const std::vector<int> selected = GetSelectedEntries();
    if (PlaylistManager* playlists = Playlists(); playlists != nullptr && !selected.empty())
        playlists->PlayEntry(PlaylistId, selected.front(), true);
}

// Appends to the given vector without clearing it. A selected row whose entry is gone from the
// playlist is left out.
void SongView::GetSelection(std::vector<std::wstring>& out)
{
    for (long row = List->GetFirstSelected(); row >= 0; row = List->GetNextSelected(row)) {
        if (PlaylistItem* entry = Rows.Entry(row))
            out.push_back(entry->GetMeta(Column::SONG_LOCATION));
    }
}

void SongView::Execute(int command)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    const std::vector<int> selected = GetSelectedEntries();
    switch (command) {
    case DeleteCommand:
        RemoveSelected();
        break;
    case PlayCommand:
        PlaySelected();
        break;
    case PlaySongCommand:
        // False plays the song on its own, as in the fallback further down; PlaySelected passes
        // true.
        if (!selected.empty())
            playlists->PlayEntry(PlaylistId, selected.front(), false);
        break;
    case PlayEchoverseCommand: {
        PlaylistItem* entry = nullptr;
        // The same conditions as in GetState, tested again because the selection may have changed
        // since the state was asked for.
        if (selected.empty() || !playlists->GetItem(PlaylistId, selected.front(), entry) || entry == nullptr ||
            !entry->HasSkin())
            break;
        Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
        std::wstring location = entry->GetSkinLocation();
        try {
            if (skins != nullptr)
                skins->LoadSkin(location, true, false);
        } catch (const Services::SkinException&) {
            // The Echoverse cannot be had: the song plays on its own.
            playlists->PlayEntry(PlaylistId, selected.front(), false);
        }
        break;
    }
    default:
        break;
    }
}

bool SongView::Supports(int command)
{
    // Everything but the two uploads counts as supported, even a number Execute does not know;
    // Execute then does nothing.
    return command != UploadCommand && command != UploadFileCommand;
}

// Without a manager no command is enabled. Only removing songs and playing an Echoverse have
// conditions of their own; the remaining commands are enabled even when nothing is selected.
bool SongView::GetState(int command)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return false;
    if (command == DeleteCommand)
        return playlists->CanRemoveSongs(PlaylistId);
    if (command == PlayEchoverseCommand) {
        const std::vector<int> selected = GetSelectedEntries();
        PlaylistItem* entry = nullptr;
        return !selected.empty() && playlists->GetItem(PlaylistId, selected.front(), entry) && entry != nullptr &&
               entry->HasSkin();
    }
    return true;
}

// ---- drag and drop -------------------------------------------------------------------------

void SongView::OnBeginDrag(wxListEvent&)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    Playlist* playlist = playlists->GetPlaylist(PlaylistId, Filter.ToStdWstring());
    // One of the two flags is enough: a playlist may let songs be dragged out, be reordered by
    // dragging, or both.
    if (!playlist->HasFlags(Playlist::DragOut) && !playlist->HasFlags(Playlist::Reorderable))
        return;
    // Kept in the member because OnDropEntries moves these indexes and ignores the records it is
    // given.
    SelectedEntries = GetSelectedEntries();
    std::vector<PlaylistEntryRecord> records;
    for (int index : SelectedEntries) {
        if (static_cast<size_t>(index) >= playlist->GetEntries().size())
            continue;
        PlaylistItem& entry = playlist->GetEntries()[static_cast<size_t>(index)];
        PlaylistEntryRecord record;
        record.songId = static_cast<std::int32_t>(ReadLeadingNumber(entry.GetMeta(Column::SONG_ID)));
        // An entry without a skin is sent with 0 as its Echoverse id.
        record.echoverseId =
            entry.HasSkin() ? static_cast<std::int32_t>(ReadLeadingNumber(entry.GetMeta(Column::SKIN_ID))) : 0;
        records.push_back(record);
    }
    if (records.empty())
        return;
    PlaylistEntryDataObject data;
    data.SetRecords(records);
    // True only while RunDrag is at work, so that OnDropEntries can tell a drag begun in this view
    // from one that comes from elsewhere.
    DragFromHere = true;
    RunDrag(this, data);
    DragFromHere = false;
}

// Only reorders: the drag must have begun here, and the list must be sorted by play index, since
// in another order a place between two rows says nothing about the playlist's own order. The
// library is never reordered.
wxDragResult SongView::OnDropEntries(int x, int y, const std::vector<PlaylistEntryRecord>&, wxDragResult suggested)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return wxDragNone;
    Playlist* playlist = playlists->FindLoadedPlaylist(PlaylistId);
    if (playlist == nullptr || !playlist->HasFlags(Playlist::AcceptsDrops) ||
        !playlist->HasFlags(Playlist::Reorderable) || !DragFromHere || PlaylistId == LibraryPlaylistId ||
        playlists->GetSortColumn(PlaylistId) != Column::PLAY_INDEX)
        return wxDragNone;
    const long count = Rows.GetCount();
    // Turns the row into an entry index. With entries 0, 2 and 5 visible, row 1 gives 2, a place
    // before the rows gives 0, and one past the end gives 5 + 1 = 6, just behind the last visible
    // entry.
    long target = List->GetInsertIndex(x, y);
    if (count == 0)
        target = 0;
    else if (target >= 0 && target < count)
        target = Rows.EntryOfRow(target);
    else if (target < 0)
        target = Rows.EntryOfRow(0);
    else
        target = Rows.EntryOfRow(count - 1) + 1;
    if (!SelectedEntries.empty())
        playlists->MoveEntries(PlaylistId, SelectedEntries, static_cast<int>(target));
    DragFromHere = false;
    return suggested;
}

wxDragResult SongView::OnDropSkin(int x, int y, std::int32_t echoverseId, wxDragResult suggested)
{
    PlaylistManager* playlists = Playlists();
    const long row = List->HitTestRow(x, y);
    // A drop beside the rows gives -1 here and is refused, as a skin needs a song to be matched
    // with.
    const int entry = Rows.EntryOfRow(row);
    if (playlists == nullptr || entry < 0)
        return wxDragNone;
    playlists->SetEntrySkin(PlaylistId, entry, echoverseId);
    return suggested;
}

// The drop position plays no part. The playlist must accept drops but need not be reorderable,
// unlike in OnDropEntries. The files are handed over to the import manager's queue with this
// playlist as their target.
wxDragResult SongView::OnDropFiles(int, int, const wxArrayString& files, wxDragResult suggested)
{
    PlaylistManager* playlists = Playlists();
    Services::ImportManager* imports = CoreImp::Get().GetImportManager();
    if (playlists == nullptr || imports == nullptr || !playlists->PlaylistHasFlag(PlaylistId, Playlist::AcceptsDrops))
        return wxDragNone;
    std::vector<std::wstring> paths;
    for (const wxString& file : files)
        paths.push_back(file.ToStdWstring());
    imports->QueueImport(L"files", paths, PlaylistId, std::wstring());
    return suggested;
}

}  // namespace Sonvia::UI::Panels
