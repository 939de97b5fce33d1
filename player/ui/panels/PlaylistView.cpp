/*
 * Fills and runs a one-column list whose rows carry a playlist id as item data, and keeps it in
 * step with the playlist manager through event subscriptions. User actions such as selecting,
 * renaming or dropping go to the manager, and its events come back through the handler members,
 * several of them to a complete refill in RefreshPlaylists. Id 0 means a header row or no row, so
 * the handlers turn a row into an id before they act on it. Initialize has to follow construction,
 * since it creates the tool bar and the column and subscribes; Close undoes the subscriptions and
 * may be repeated.
 */
#include "PlaylistView.h"

#include "ContextMenu.h"
#include "DragRuns.h"
#include "MenuPopups.h"
#include "CustomToolBar.h"
#include "ImageListControl.h"
#include "ListViewControl.h"
#include "PlaylistEntryDataObject.h"
#include "UIResources.h"
#include "logic/PlaylistRows.h"
#include "logic/SongCellFormat.h"

#include "ImportManager.h"
#include "core/CoreImp.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"
#include "manager/PlaylistManager.h"
#include "model/PlaylistViewColumn.h"
#include "model/QueueEventArgs.h"
#include "services/ActionManager.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/sizer.h>

#include <cstdint>

namespace Sonvia::UI::Panels {

namespace Column = Services::PlaylistViewColumn;
using Services::Playlist;
using Services::PlaylistManager;

namespace {

// The event table binds the list's events by this id, so it has to be the id the list is created
// with.
constexpr int ListId = 0;
// The image numbers are positions in the image list the constructor fills, counted from 0.
constexpr int PlayingImage = 2;
constexpr int ClosedImage = 1;
constexpr int ViewWidth = 125;

// The File menu's actions.
API::Action gActions[] = {
    {"New Playlist", 2}, {"**sep**", API::ActionSeparatorId}, {"Import File", 6}, {"Import Folder", 7},
    {"Import URL", 8},   {"**end**", API::ActionEndId},
};
// Stays 0 until the first Initialize has counted the table, so GetCount gives 0 and GetAction
// gives null before that. All views share it.
int gActionCount = 0;

// Asked for anew at each use and possibly null; callers test the result before using it.
PlaylistManager* Playlists()
{
    return CoreImp::Get().GetPlaylistManager();
}

// Where the generic list's header draws the image of a left-aligned column
// that has a text: the text and the image together take the text's width,
// 6 pixels on each side of it, the image and 2 pixels after it; the image
// ends those 2 pixels before the end.
int HeaderImageLeft(int textWidth)
{
    // A text 50 pixels wide puts the image at 50 + 12 = 62.
    return textWidth + 2 * 6;
}

// The list's header: the upper of its two child windows (the list itself
// when it shows none).
wxWindow* HeaderOf(wxWindow* list)
{
    wxWindow* header = nullptr;
    for (wxWindow* part : list->GetChildren()) {
        // Hidden children are passed over, and of two at the same height the first one found
        // stays.
        if (part->IsShown() && (header == nullptr || part->GetPosition().y < header->GetPosition().y))
            header = part;
    }
    // With fewer than two children there is no separate header to tell from the rows, so the list
    // itself is measured.
    return header != nullptr && list->GetChildren().size() > 1 ? header : list;
}

// Null or arguments of another type give 0.
int EventPlaylistId(API::IEventArgs* args)
{
    auto* queue = dynamic_cast<Services::QueueEventArgs*>(args);
    return queue != nullptr ? queue->GetPlaylistId() : 0;
}

}  // namespace

// List notifications are command events and climb from the child list to this panel, where ListId
// picks them out. Tool clicks are handled as menu events carrying the Tool ids.
wxBEGIN_EVENT_TABLE(PlaylistView, BasePanel)
    EVT_SIZE(PlaylistView::OnSize)
    EVT_RIGHT_DOWN(PlaylistView::OnRightDown)
    EVT_LEFT_DOWN(PlaylistView::OnLeftDown)
    EVT_LIST_ITEM_SELECTED(ListId, PlaylistView::OnItemSelected)
    EVT_LIST_ITEM_RIGHT_CLICK(ListId, PlaylistView::OnItemRightClick)
    EVT_LIST_BEGIN_DRAG(ListId, PlaylistView::OnBeginDrag)
    EVT_LIST_BEGIN_LABEL_EDIT(ListId, PlaylistView::OnBeginLabelEdit)
    EVT_LIST_END_LABEL_EDIT(ListId, PlaylistView::OnEndLabelEdit)
    EVT_LIST_COL_CLICK(ListId, PlaylistView::OnColumnClick)
    EVT_LIST_COL_BEGIN_DRAG(ListId, PlaylistView::OnColumnBeginDrag)
    EVT_LIST_KEY_DOWN(ListId, PlaylistView::OnKeyDown)
    EVT_MENU(PlaylistView::ImportMusicTool, PlaylistView::OnImportMusic)
    EVT_MENU(PlaylistView::NewTool, PlaylistView::OnNewPlaylistTool)
    EVT_MENU(PlaylistView::DeleteTool, PlaylistView::OnDeletePlaylistTool)
    EVT_MENU(PlaylistView::ShareTool, PlaylistView::OnSharePlaylistTool)
wxEND_EVENT_TABLE()

PlaylistView::PlaylistView(wxWindow* parent, bool chooserMode)
    : BasePanel(parent),
      ChooserMode(chooserMode),
      ImportDoneHandler(this),
      ActivePlaylistChangeHandler(this),
      AddPlaylistHandler(this),
      PlaylistsHandler(this),
      FocusedPlaylistChangeHandler(this)
{
    // wxLC_EDIT_LABELS is what lets EditLabel open a row for renaming, and wxLC_SINGLE_SEL keeps
    // the selection to one row at most.
    ListView = new Controls::ListViewControl(
        this, ListId, wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_SINGLE_SEL | wxLC_VRULES | wxBORDER_NONE);
    // The list takes ownership of the drop target, which reports back to this view through its
    // Owner interface.
    ListView->SetDropTarget(new PlaylistDropTarget(this));
    if (!ChooserMode) {
        const UIResources& look = UIResources::Get();
        auto* images = new Controls::ImageListControl(16, 16, true);
        // The order fixes the image numbers: open is 0, close is 1 (ClosedImage) and playing is 2
        // (PlayingImage). A new picture belongs at the end, or the constants must change with it.
        for (const wchar_t* name : {L"playlist_open.png", L"playlist_close.png", L"playing_blue.png"}) {
            wxImage image = look.GetImage(name);
            // A picture that cannot be loaded is replaced by a cleared one of the same size, so
            // the numbers of the later ones do not shift.
            if (!image.IsOk())
                image = wxImage(16, 16, true);
            images->Add(image);
        }
        ListView->SetImageList(images);
    }

    // For rows with a negative id, which get no commands to delete or rename. OnItemRightClick
    // chooses between this menu and PlaylistMenu.
    SpecialMenu = new UI::ContextMenu(this);
    SpecialMenu->Append(ImportFiles, "Import Files", "");
    SpecialMenu->Append(ImportFolder, "Import Folder", "");
    SpecialMenu->Append(ImportUrl, "Import URL", "");
    SpecialMenu->AppendSeparator();
    SpecialMenu->Append(SharePlaylist, "Share Playlist", "");

    PlaylistMenu = new UI::ContextMenu(this);
    PlaylistMenu->Append(ImportFiles, "Import Files", "");
    PlaylistMenu->Append(ImportFolder, "Import Folder", "");
    PlaylistMenu->Append(ImportUrl, "Import URL", "");
    PlaylistMenu->AppendSeparator();
    PlaylistMenu->Append(SharePlaylist, "Share Playlist", "");
    PlaylistMenu->AppendSeparator();
    PlaylistMenu->Append(DeletePlaylistCommand, "Delete Playlist", "");
    PlaylistMenu->Append(DeletePlaylistAndSongs, "Delete Playlist and Songs", "");
    PlaylistMenu->AppendSeparator();
    PlaylistMenu->Append(RenamePlaylist, "Rename Playlist", "");

    // Opened by OnRightDown where no row lies under the mouse.
    NewMenu = new UI::ContextMenu(this);
    NewMenu->Append(NewPlaylistCommand, "New Playlist", "");
    NewMenu->Append(ImportPlaylist, "Import Playlist", "");
    NewMenu->Append(ImportPackage, "Import Package", "");

    SetBackgroundColour(*wxWHITE);
    SetForegroundColour(*wxBLACK);
}

// The handlers are members, and the managers hold their addresses, so they must be unsubscribed
// before the members go. The three menus are deleted here by hand, while the list and the tool bar
// are child windows and go with the panel.
PlaylistView::~PlaylistView()
{
    Close();
    delete SpecialMenu;
    delete PlaylistMenu;
    delete NewMenu;
}

// ---- life --------------------------------------------------------------------------------

void PlaylistView::Initialize()
{
    // Counts the entries before the end marker, the separator included, which gives 5. A later
    // view starts with the count already at the marker and adds nothing.
    while (gActions[gActionCount].GetId() != API::ActionEndId)
        ++gActionCount;

    CoreImp& core = CoreImp::Get();
    // Only the library's list is the File menu's group: a chooser's list
    // goes with its dialog, and the action manager keeps what it is given.
    if (!ChooserMode) {
        if (Services::ActionManager* actions = core.GetActionManager())
            actions->RegisterActionGroup(this);
    }
    // Subscribed is set only when there is a playlist manager, and even the import subscription
    // depends on it, so that Close can rely on this one flag for all of them.
    if (PlaylistManager* playlists = Playlists()) {
        if (Services::ImportManager* imports = core.GetImportManager())
            imports->ImportDone.Subscribe(&ImportDoneHandler);
        playlists->ActivePlaylistChange.Subscribe(&ActivePlaylistChangeHandler);
        playlists->FocusedPlaylistChange.Subscribe(&FocusedPlaylistChangeHandler);
        playlists->AddPlaylist.Subscribe(&AddPlaylistHandler);
        playlists->DeletePlaylist.Subscribe(&PlaylistsHandler);
        playlists->PlaylistListChange.Subscribe(&PlaylistsHandler);
        Subscribed = true;
    }
    BasePanel::Initialize();

    const int height = GetClientSize().GetHeight();
    // The height is kept as it is; the fixed width also becomes the minimum, so a sizer does not
    // make the view narrower.
    SetSize(wxSize(ViewWidth, height));
    SetMinSize(wxSize(ViewWidth, height));

    const UIResources& look = UIResources::Get();
    ListToolBar = new Controls::CustomToolBar(this, wxID_ANY, wxHORIZONTAL);
    ListToolBar->SetBackgroundBrush(look.HeaderBarBrush);
    const int barHeight = UIResources::BrushHeight(look.HeaderBarBrush);
    ListToolBar->SetSize(wxSize(ListToolBar->GetSize().GetWidth(), barHeight));
    ListToolBar->SetMinSize(wxSize(-1, barHeight));
    ListToolBar->AddSpacer(5);
    ListToolBar->AddTool(NewTool, wxString(), look.GetBitmap(L"add_playlist.png"));
    ListToolBar->AddSpacer(5);
    ListToolBar->AddTool(DeleteTool, wxString(), look.GetBitmap(L"delete_playlist.png"), wxNullBitmap,
                         look.GetBitmap(L"delete_playlist_d.png"));
    // A chooser's bar ends after New and Delete.
    if (!ChooserMode) {
        ListToolBar->AddSpacer(5);
        ListToolBar->AddTool(ShareTool, wxString(), look.GetBitmap(L"share_playlist.png"), wxNullBitmap,
                             look.GetBitmap(L"share_playlist_d.png"));
        ListToolBar->AddSpacer(-1);
        ListToolBar->AddTool(ImportMusicTool, wxString(), look.GetBitmap(L"add_music.png"));
        ListToolBar->AddSpacer(5);
    }
    ListToolBar->SetToolTip(NewTool, "New Playlist");
    ListToolBar->SetToolTip(DeleteTool, "Delete Playlist");
    ListToolBar->SetToolTip(ShareTool, "Share Playlist");
    ListToolBar->SetToolTip(ImportMusicTool, "Import Music");

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(ListToolBar, 1, wxEXPAND, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The list has proportion 1 and takes all spare height; the bar has 0 and keeps its own.
    sizer->Add(ListView, 1, wxEXPAND, 0);
    sizer->Add(bar, 0, wxEXPAND, 0);
    SetSizer(sizer, true);

    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
    column.SetText("Playlists");
    // This header image is the spot OnColumnClick looks for; a chooser has none.
    column.SetImage(ChooserMode ? -1 : ClosedImage);
    ListView->InsertColumn(0, column);

    // Has to precede the first fill, because RefreshPlaylists compares each row with ActiveId to
    // place the playing image.
    if (PlaylistManager* playlists = Playlists())
        ActiveId = playlists->GetActivePlaylistId();
    RefreshPlaylists();
}

// The destructor calls this too, so a second call must do no harm: the flag is cleared first and
// ends any later call at once. The managers are fetched again here and may be null.
void PlaylistView::Close()
{
    if (!Subscribed)
        return;
    Subscribed = false;
    CoreImp& core = CoreImp::Get();
    if (Services::ImportManager* imports = core.GetImportManager())
        imports->ImportDone.Unsubscribe(&ImportDoneHandler);
    if (PlaylistManager* playlists = Playlists()) {
        playlists->ActivePlaylistChange.Unsubscribe(&ActivePlaylistChangeHandler);
        playlists->FocusedPlaylistChange.Unsubscribe(&FocusedPlaylistChangeHandler);
        playlists->AddPlaylist.Unsubscribe(&AddPlaylistHandler);
        playlists->DeletePlaylist.Unsubscribe(&PlaylistsHandler);
        playlists->PlaylistListChange.Unsubscribe(&PlaylistsHandler);
    }
}

int PlaylistView::OnFocusedPlaylistChangeHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    mOwner->SelectFocusedRow(EventPlaylistId(args));
    return 0;
}

int PlaylistView::OnAddPlaylistHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    mOwner->OnPlaylistAdded(EventPlaylistId(args));
    return 0;
}

// ---- rows --------------------------------------------------------------------------------

int PlaylistView::RowPlaylistId(long row) const
{
    // Rows out of range, such as the -1 of an event without an item, give 0, so handlers can pass
    // an event's index unchecked.
    if (row < 0 || row >= ListView->GetItemCount())
        return 0;
    // Item data comes back as an unsigned word. Cutting it to 32 bits and reading it as signed
    // restores negative ids: a word ending in FFFFFFFE becomes -2.
    return static_cast<int>(static_cast<std::int32_t>(ListView->GetItemData(row)));
}

// Searches from the top and returns the first match. Callers must test for -1, since a playlist
// need not have a row, for example in a chooser.
long PlaylistView::FindRow(int playlistId) const
{
    for (long row = 0; row < ListView->GetItemCount(); ++row) {
        if (RowPlaylistId(row) == playlistId)
            return row;
    }
    return -1;
}

// Writes only text and data; bold headers and the playing image are set afterwards by
// RefreshPlaylists. The empty bitmap stands for no picture.
long PlaylistView::AppendRow(int data, const wxString& text)
{
    Controls::ListItem item;
    item.SetText(text);
    item.SetData(static_cast<long>(data));
    return ListView->AppendItem(item, wxBitmap());
}

// Rebuilds the whole list: collects name, id and key of each playlist, lets BuildPlaylistRows
// arrange them, and writes the rows it returns. Runs at the first fill, after an import and when
// the manager reports a deleted playlist or a changed list. Row numbers kept from before the call
// are no longer reliable.
void PlaylistView::RefreshPlaylists()
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    std::vector<std::pair<std::wstring, int>> pairs;
    // When the manager reports 0, the rows shown so far stay.
    if (playlists->GetPlaylists(pairs) == 0)
        return;
    std::vector<PlaylistListing> listings;
    for (const auto& [name, id] : pairs) {
        PlaylistListing listing;
        listing.id = id;
        listing.name = name;
        listing.key = playlists->GetPlaylistKey(id);
        // Outside chooser mode this is false for every playlist, and the flag is not even asked
        // for.
        listing.listedInChooser = ChooserMode && playlists->PlaylistHasFlag(id, Playlist::Listed);
        listings.push_back(listing);
    }
    const int focused = playlists->GetFocusedPlaylistId();

    // Freeze and Thaw must stay paired: a return between them would leave the list without
    // repainting.
    ListView->Freeze();
    ListView->DeleteAllItems();
    // KeyRows holds row numbers of the headers, so it is emptied together with the rows it refers
    // to.
    KeyRows.clear();
    wxFont bold = ListView->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    for (const PlaylistRow& row : BuildPlaylistRows(listings, ChooserMode)) {
        const long at = AppendRow(row.data, row.text);
        if (row.header) {
            ListView->SetItemFont(at, bold);
            KeyRows[row.text] = static_cast<int>(at);
        } else if (!ChooserMode) {
            // With ActiveId 7, the row with data 7 gets image 2 and the other playlists get -1, no
            // image.
            ListView->SetItemImage(at, row.data == ActiveId ? PlayingImage : -1);
        }
    }
    // Deleting the rows dropped the selection, so it is taken again from the manager's focused
    // playlist. If that has no row, nothing is selected.
    const long focusedRow = FindRow(focused);
    if (focusedRow >= 0)
        ListView->SelectItem(focusedRow);
    ListView->Thaw();
    ListView->Refresh(true);
}

// Moves the playing image without a refill. The old row has to be found before ActiveId is
// overwritten: going from 3 to 8, row 3's image is cleared first, then row 8's is set.
void PlaylistView::MarkActivePlaylist()
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    if (ChooserMode) {
        ActiveId = playlists->GetActivePlaylistId();
        return;
    }
    const long old = FindRow(ActiveId);
    if (old >= 0)
        ListView->SetItemImage(old, -1);
    ActiveId = playlists->GetActivePlaylistId();
    const long now = FindRow(ActiveId);
    if (now >= 0)
        ListView->SetItemImage(now, PlayingImage);
}

// Follows a focus change made elsewhere; an id without a row leaves the selection alone.
void PlaylistView::SelectFocusedRow(int playlistId)
{
    const long row = FindRow(playlistId);
    if (row >= 0)
        ListView->SelectItem(row);
}

// Puts the new playlist at the very end, whatever its key, and opens its name for typing. The next
// refill moves it to the place BuildPlaylistRows gives it.
void PlaylistView::OnPlaylistAdded(int playlistId)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    const long row = AppendRow(playlistId, playlists->GetPlaylistName(playlistId));
    ListView->EditLabel(row);
}

// Id 0 turns both tools off. The bar is null until Initialize has created it, and a selection
// event may come earlier.
void PlaylistView::UpdateToolStates(int playlistId)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr || ListToolBar == nullptr)
        return;
    ListToolBar->EnableTool(DeleteTool, playlistId != 0 && playlists->PlaylistHasFlag(playlistId, Playlist::Deletable));
    ListToolBar->EnableTool(ShareTool,
                            playlistId != 0 && playlists->PlaylistHasFlag(playlistId, Playlist::SaveStreamingSkin));
}

// Adds to the vector without clearing it. Ids are written unsigned, so -1 becomes "4294967295" and
// a header row "0".
void PlaylistView::GetSelection(std::vector<std::wstring>& out)
{
    for (long row = ListView->GetFirstSelected(); row >= 0; row = ListView->GetNextSelected(row)) {
        const auto word = static_cast<std::uint32_t>(ListView->GetItemData(row));
        out.push_back(std::to_wstring(word));
    }
}

// ---- action group ----------------------------------------------------------------------------

void PlaylistView::GetName(char* buffer)
{
    Helpers::CopyFixedText(buffer, API::ActionTextSize, "File");
}

int PlaylistView::GetCount()
{
    return gActionCount;
}

API::IAction* PlaylistView::GetAction(int index)
{
    // Points into the static table, so the caller must not delete it. Separators are returned like
    // other entries.
    return index >= 0 && index < gActionCount ? &gActions[index] : nullptr;
}

// Returns a position for GetAction, not an id: id 7 is found at index 3, since the separator
// counts as well.
int PlaylistView::FindAction(int id)
{
    for (int index = 0; index < gActionCount; ++index) {
        if (gActions[index].GetId() == id)
            return index;
    }
    return -1;
}

// ---- selection, editing, menus, keys ---------------------------------------------------------

void PlaylistView::OnItemSelected(wxListEvent& event)
{
    // Setting the focused playlist can come back through FocusedPlaylistChange and
    // SelectFocusedRow as another selection event. The flag stops that loop, so every way out
    // below has to clear it.
    if (Selecting)
        return;
    Selecting = true;
    const long row = event.GetIndex();
    const int id = RowPlaylistId(row);
    UpdateToolStates(id);
    // A header row may be selected, but the manager's focused playlist stays as it was and the
    // event goes no further.
    if (id == 0) {
        ListView->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Selecting = false;
        return;
    }
    // A chooser's selection is private to its dialog and must not move the focus of the library's
    // list.
    if (!ChooserMode) {
        if (PlaylistManager* playlists = Playlists())
            playlists->SetFocusedPlaylist(id);
    }
    Selecting = false;
    event.Skip();
}

void PlaylistView::OnLeftDown(wxMouseEvent& event)
{
    const long row = ListView->HitTestRow(event.GetX(), event.GetY());
    // A click beside the rows is not passed on, so the default handling does not see it.
    if (row < 0)
        return;
    const int id = RowPlaylistId(row);
    if (id > 0)
        UpdateToolStates(id);
    event.Skip();
}

void PlaylistView::OnBeginLabelEdit(wxListEvent& event)
{
    const int id = RowPlaylistId(event.GetIndex());
    PlaylistManager* playlists = Playlists();
    // A playlist's name opens for editing only if the manager is there and the playlist has the
    // Renamable flag.
    if (id != 0 && (playlists == nullptr || !playlists->PlaylistHasFlag(id, Playlist::Renamable)))
        event.Veto();
}

void PlaylistView::OnEndLabelEdit(wxListEvent& event)
{
    const long row = event.GetIndex();
    const int id = RowPlaylistId(row);
    const wxString label = event.GetLabel();
    // The list shows what the playlist manager holds: the refresh a rename
    // causes writes the row, never the edit itself.
    event.Veto();
    PlaylistManager* playlists = Playlists();
    // An empty or cancelled edit changes nothing, so the old name remains.
    if (playlists != nullptr && !label.empty() && !event.IsEditCancelled())
        playlists->RenamePlaylist(id, label.ToStdWstring());
    // The rename may have refilled the list by now, so the row is checked against the current
    // count.
    if (row >= 0 && row < ListView->GetItemCount())
        ListView->SelectItem(row);
}

void PlaylistView::OnRightDown(wxMouseEvent& event)
{
    if (ListView->HitTestRow(event.GetX(), event.GetY()) >= 0) {
        // Passed on so that the list can raise its own right-click event, which OnItemRightClick
        // answers.
        event.Skip();
        return;
    }
    NewMenu->UpdateItems();
    PopUpMenu(this, *NewMenu);
}

void PlaylistView::OnItemRightClick(wxListEvent& event)
{
    const int id = RowPlaylistId(event.GetIndex());
    PlaylistManager* playlists = Playlists();
    if (id == 0 || playlists == nullptr)
        return;
    // True only while one of the two menus below is being handled; the return above comes before
    // it is set, so it cannot stay on.
    FromView = true;
    if (id < 0) {
        SpecialMenu->UpdateItems();
        PopUpMenu(this, *SpecialMenu);
    } else {
        // Enable comes after UpdateItems, so the states set from the playlist's flags are the last
        // ones written before the menu opens.
        PlaylistMenu->UpdateItems();
        const bool drops = playlists->PlaylistHasFlag(id, Playlist::AcceptsDrops);
        PlaylistMenu->Enable(ImportFiles, drops);
        PlaylistMenu->Enable(ImportFolder, drops);
        PlaylistMenu->Enable(ImportUrl, drops);
        PlaylistMenu->Enable(SharePlaylist, playlists->PlaylistHasFlag(id, Playlist::SaveStreamingSkin));
        const bool deletable = playlists->PlaylistHasFlag(id, Playlist::Deletable);
        PlaylistMenu->Enable(DeletePlaylistCommand, deletable);
        PlaylistMenu->Enable(DeletePlaylistAndSongs, deletable);
        PlaylistMenu->Enable(RenamePlaylist, playlists->PlaylistHasFlag(id, Playlist::Renamable));
        PopUpMenu(this, *PlaylistMenu);
    }
    FromView = false;
}

void PlaylistView::OnColumnClick(wxListEvent& event)
{
    if (ChooserMode)
        return;
    wxImageList* images = ListView->GetImageList(wxIMAGE_LIST_SMALL);
    int imageWidth = 0;
    int imageHeight = 0;
    if (images != nullptr && images->GetImageCount() > 0)
        images->GetSize(0, imageWidth, imageHeight);
    // Measured in the header's own font, as the header draws the text.
    const int textWidth = HeaderOf(ListView)->GetTextExtent("Playlists").GetWidth();
    const int left = HeaderImageLeft(textWidth);
    const int x = event.GetPoint().x;
    // With a text of 50 pixels and an image of 16, x from 62 to 77 counts as a hit and hides the
    // playlists. Without images the width is 0 and no click matches.
    if (left <= x && x < left + imageWidth) {
        if (PlaylistManager* playlists = Playlists())
            playlists->SetPlaylistsVisible(false);
    }
}

void PlaylistView::OnColumnBeginDrag(wxListEvent& event)
{
    // The column's width follows the view's and is set in OnSize, so it cannot be dragged.
    event.Veto();
}

void PlaylistView::OnKeyDown(wxListEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE || key == WXK_BACK)
        OnDeletePlaylist();
    else
        event.Skip();  // the list's own keys and the menu bar's shortcuts
}

void PlaylistView::OnSize(wxSizeEvent& event)
{
    const int columns = ListView->GetColumnCount();
    // Size events can arrive before Initialize has inserted the column; the test also keeps the
    // division from dividing by 0.
    if (columns > 0) {
        const int width = GetClientSize().GetWidth() / columns;
        for (int column = 0; column < columns; ++column)
            ListView->SetColumnWidth(column, width);
    }
    // The panel's default size handling lays out the sizer, so it must still get the event.
    event.Skip();
}

// ---- drag and drop -------------------------------------------------------------------------

void PlaylistView::OnBeginDrag(wxListEvent& event)
{
    const long row = event.GetIndex();
    PlaylistManager* playlists = Playlists();
    if (row < 0 || playlists == nullptr)
        return;
    const int id = RowPlaylistId(row);
    if (id == 0 || !playlists->PlaylistHasFlag(id, Playlist::DragOut))
        return;
    std::vector<PlaylistEntryRecord> records;
    // What is dragged is the playlist's songs, as pairs of numbers read from each entry's text
    // values, so a drop adds them like songs dragged from elsewhere.
    for (Services::PlaylistItem& entry : playlists->GetPlaylist(id)->GetEntries()) {
        PlaylistEntryRecord record;
        record.songId = static_cast<std::int32_t>(ReadLeadingNumber(entry.GetMeta(Column::SONG_ID)));
        record.echoverseId = static_cast<std::int32_t>(ReadLeadingNumber(entry.GetMeta(Column::SKIN_ID)));
        records.push_back(record);
    }
    // An empty playlist starts no drag.
    if (records.empty())
        return;
    PlaylistEntryDataObject data;
    data.SetRecords(records);
    // Lets OnDropEntries recognise the row the drag came from. It is valid only during RunDrag and
    // goes back to -1 even if the drop ended outside this view.
    DragRow = static_cast<int>(row);
    RunDrag(this, data);
    DragRow = -1;
}

void PlaylistView::Unhighlight()
{
    if (DropRow == -1)
        return;
    // The list may have been refilled with fewer rows during the drag; then there is nothing to
    // recolour and only DropRow is reset.
    if (DropRow < ListView->GetItemCount()) {
        ListView->SetItemBackgroundColour(DropRow, *wxWHITE);
        ListView->SetItemTextColour(DropRow, *wxBLACK);
    }
    DropRow = -1;
}

wxDragResult PlaylistView::OnDragOver(int x, int y, wxDragResult suggested)
{
    // Clearing the previous row first keeps at most one row coloured as the mouse moves.
    Unhighlight();
    const long row = ListView->HitTestRow(x, y);
    // Empty space is not refused here: OnDropFiles sends files dropped there to the first row,
    // while OnDropEntries adds nothing.
    if (row < 0)
        return suggested;
    const int id = RowPlaylistId(row);
    PlaylistManager* playlists = Playlists();
    if (id == 0 || playlists == nullptr || !playlists->PlaylistHasFlag(id, Playlist::AcceptsDrops))
        return wxDragNone;
    ListView->SetItemBackgroundColour(row, wxTheColourDatabase->Find("LIGHT BLUE"));
    DropRow = static_cast<int>(row);
    return suggested;
}

void PlaylistView::OnDragLeave()
{
    Unhighlight();
}

wxDragResult PlaylistView::OnDropEntries(int x, int y, const std::vector<PlaylistEntryRecord>& entries,
                                         wxDragResult suggested)
{
    wxDragResult result = suggested;
    const long row = ListView->HitTestRow(x, y);
    PlaylistManager* playlists = Playlists();
    if (row >= 0 && playlists != nullptr) {
        const int id = RowPlaylistId(row);
        const bool accepts = id != 0 && playlists->PlaylistHasFlag(id, Playlist::AcceptsDrops);
        if (!accepts) {
            // Checked again at the drop, independently of what OnDragOver answered.
            result = wxDragNone;
        } else if (row != DragRow) {
            std::vector<std::pair<int, int>> songs;
            for (const PlaylistEntryRecord& entry : entries)
                songs.emplace_back(entry.songId, entry.echoverseId);
            playlists->AddSongs(id, songs);
        }
    }
    Unhighlight();
    DragRow = -1;
    return result;
}

wxDragResult PlaylistView::OnDropFiles(int x, int y, const wxArrayString& files, wxDragResult suggested)
{
    PlaylistManager* playlists = Playlists();
    long row = ListView->HitTestRow(x, y);
    // Files dropped below the rows go to the first row, if its playlist accepts drops. In an empty
    // list row 0 gives id 0 and the drop is refused.
    if (row < 0)
        row = 0;
    const int id = RowPlaylistId(row);
    if (playlists == nullptr || id == 0 || !playlists->PlaylistHasFlag(id, Playlist::AcceptsDrops))
        return wxDragNone;
    std::vector<std::wstring> paths;
    for (const wxString& file : files)
        paths.push_back(file.ToStdWstring());
    playlists->AddLocations(id, paths, true);
    return suggested;
}

}  // namespace Sonvia::UI::Panels
