/*
 * Arranges the playlists, one song view and the local skins in two nested splitters, and follows
 * the playlist manager's events. SongViews holds a view per playlist id, made when first needed
 * and kept hidden while another is in the pane, so changing focus swaps windows instead of
 * rebuilding lists. Initialize creates the windows before it subscribes, and Close unsubscribes
 * before it closes them.
 */
#include "LibraryPanel.h"

#include "PlaylistView.h"
#include "SongView.h"
#include "LocalSkinPanel.h"

#include "core/CoreImp.h"
#include "manager/PlaylistManager.h"
#include "model/QueueEventArgs.h"

#include <wx/colour.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

namespace Sonvia::UI::Panels {

using Services::PlaylistManager;

namespace {

// The library's own list: its view is made in Initialize, is never deleted by OnDeletePlaylist and
// serves there as the fallback.
constexpr int LibraryPlaylistId = -2;

PlaylistManager* PlaylistService()
{
    return CoreImp::Get().GetPlaylistManager();
}

}  // namespace

int LibraryPanel::PlaylistEventHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Arguments that are missing or of another type become playlist 0 and index -1, so the
    // operation is called in any case.
    auto* queue = dynamic_cast<Services::QueueEventArgs*>(args);
    (mOwner->*mOperation)(queue != nullptr ? queue->GetPlaylistId() : 0, queue != nullptr ? queue->GetIndex() : -1);
    return 0;
}

LibraryPanel::LibraryPanel(wxWindow* parent)
    : BasePanel(parent),
      UpdatePlaylistHandler(this, &LibraryPanel::UpdatePlaylist),
      UpdatePlaylistItemHandler(this, &LibraryPanel::UpdatePlaylistItem),
      OnDeletePlaylistHandler(this, &LibraryPanel::DeletePlaylist),
      OnPlaylistVisibilityChangeHandler(this, &LibraryPanel::VisibilityChange),
      OnFocusedPlaylistChangeHandler(this, &LibraryPanel::FocusedPlaylistChange)
{
    SetBackgroundColour(*wxWHITE);
    SetForegroundColour(*wxBLACK);
}

LibraryPanel::~LibraryPanel()
{
    // Close resets the flag, so a panel closed earlier is not closed again here.
    if (Subscribed)
        Close();
}

void LibraryPanel::Initialize()
{
    // Holds back repainting until Thaw, so that the half-built layout is not drawn; each Freeze in
    // this class needs its Thaw.
    Freeze();
    BasePanel::Initialize();
    OuterSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxSP_NOBORDER | wxSP_LIVE_UPDATE, "splitter");
    InnerSplitter = new wxSplitterWindow(OuterSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxSP_NOBORDER | wxSP_LIVE_UPDATE, "splitter");
    auto* library = new SongView(InnerSplitter, LibraryPlaylistId);
    SongViews[LibraryPlaylistId] = library;
    Playlists = new PlaylistView(InnerSplitter, false);
    SkinLibrary = new LocalSkinPanel(OuterSplitter);
    library->Initialize();
    Playlists->Initialize();
    SkinLibrary->Initialize();

    InnerSplitter->SetBackgroundColour(wxTheColourDatabase->Find("Black"));
    InnerSplitter->SetSplitMode(wxSPLIT_VERTICAL);
    // The playlists become window 1 and the songs window 2, an order SongPane relies on.
    InnerSplitter->SplitVertically(Playlists, library);
    // With gravity 0 a change of width goes entirely to the song pane, and the playlists keep
    // theirs.
    InnerSplitter->SetSashGravity(0.0);
    // A minimum above zero keeps the user from dragging the sash to the edge, which would unsplit
    // the window.
    InnerSplitter->SetMinimumPaneSize(1);
    OuterSplitter->SetBackgroundColour(wxTheColourDatabase->Find("Black"));
    OuterSplitter->SplitHorizontally(InnerSplitter, SkinLibrary);
    OuterSplitter->SetMinimumPaneSize(1);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(OuterSplitter, 1, wxEXPAND, 0);
    SetSizer(sizer, true);
    InnerSplitter->SetSashPosition(130, true);
    OuterSplitter->SetSashPosition(330, true);
    Thaw();

    // Subscribed last, when the views and splitters that the operations use exist.
    if (PlaylistManager* playlists = PlaylistService()) {
        playlists->UpdatePlaylist.Subscribe(&UpdatePlaylistHandler);
        playlists->UpdatePlaylistItem.Subscribe(&UpdatePlaylistItemHandler);
        playlists->DeletePlaylist.Subscribe(&OnDeletePlaylistHandler);
        playlists->PlaylistVisibilityChange.Subscribe(&OnPlaylistVisibilityChangeHandler);
        playlists->FocusedPlaylistChange.Subscribe(&OnFocusedPlaylistChangeHandler);
        Subscribed = true;
    }
}

void LibraryPanel::Close()
{
    // The events are detached first, so that none reaches a view that is being closed.
    if (PlaylistManager* playlists = PlaylistService(); playlists != nullptr && Subscribed) {
        playlists->UpdatePlaylist.Unsubscribe(&UpdatePlaylistHandler);
        playlists->UpdatePlaylistItem.Unsubscribe(&UpdatePlaylistItemHandler);
        playlists->DeletePlaylist.Unsubscribe(&OnDeletePlaylistHandler);
        playlists->PlaylistVisibilityChange.Unsubscribe(&OnPlaylistVisibilityChangeHandler);
        playlists->FocusedPlaylistChange.Unsubscribe(&OnFocusedPlaylistChangeHandler);
    }
    Subscribed = false;
    for (auto& [id, view] : SongViews)
        view->Close();
    if (Playlists != nullptr)
        Playlists->Close();
    if (SkinLibrary != nullptr)
        SkinLibrary->Close();
    BasePanel::Close();
}

SongView* LibraryPanel::FindSongView(int playlistId) const
{
    const auto found = SongViews.find(playlistId);
    return found != SongViews.end() ? found->second : nullptr;
}

// While the playlists are hidden the splitter is not split and the songs are window 1; otherwise
// they are window 2.
wxWindow* LibraryPanel::SongPane() const
{
    if (InnerSplitter == nullptr)
        return nullptr;
    return InnerSplitter->IsSplit() ? InnerSplitter->GetWindow2() : InnerSplitter->GetWindow1();
}

SongView* LibraryPanel::GetShownSongView() const
{
    // Gives null before Initialize, since a cast of a null pane is null.
    return dynamic_cast<SongView*>(SongPane());
}

SongView* LibraryPanel::MakeSongView(int playlistId)
{
    auto* view = new SongView(InnerSplitter, playlistId);
    // Hidden at first because the pane still shows another view; the caller shows it when it swaps
    // the two.
    view->Hide();
    SongViews[playlistId] = view;
    // Given before Initialize, so that a view made while a search is active starts with that
    // filter.
    view->SetFilter(Filter, false);
    view->Initialize();
    return view;
}

void LibraryPanel::SetMusicFilter(const wxString& text)
{
    // Remembered for views made later; those that exist, hidden ones included, are updated at
    // once.
    Filter = text;
    for (auto& [id, view] : SongViews)
        view->SetFilter(Filter, true);
}

void LibraryPanel::FilterSkins(const wxString& text)
{
    if (SkinLibrary != nullptr)
        SkinLibrary->RefreshSkins(text, 0);
}

void LibraryPanel::OnFocusedPlaylistChange(int playlistId)
{
    if (InnerSplitter == nullptr)
        return;
    Freeze();
    wxWindow* old = SongPane();
    SongView* view = FindSongView(playlistId);
    if (view == nullptr)
        view = MakeSongView(playlistId);
    else
        view->SetFilter(Filter, true);
    // Nothing is swapped when the focused playlist is already in the pane.
    if (old != view && old != nullptr) {
        old->Hide();
        view->Show();
        // ReplaceWindow neither hides nor deletes the old window, so it is hidden above and stays
        // in SongViews for the next time.
        InnerSplitter->ReplaceWindow(old, view);
    }
    Thaw();
}

void LibraryPanel::OnPlaylistVisibilityChange()
{
    PlaylistManager* playlists = PlaylistService();
    if (InnerSplitter == nullptr || playlists == nullptr)
        return;
    Freeze();
    if (!playlists->ArePlaylistsVisible()) {
        if (InnerSplitter->IsSplit()) {
            // Read before Unsplit, while there is still a sash; showing the playlists again
            // restores this position.
            SavedSash = InnerSplitter->GetSashPosition();
            Playlists->Hide();
            InnerSplitter->Unsplit(Playlists);
        }
    } else {
        // Looked up before the split changes, because SongPane's answer depends on it.
        wxWindow* songs = SongPane();
        // SplitVertically works only on a window that is not split.
        if (InnerSplitter->IsSplit())
            InnerSplitter->Unsplit();
        Playlists->Show();
        InnerSplitter->SplitVertically(Playlists, songs, SavedSash);
    }
    Thaw();
}

void LibraryPanel::OnUpdatePlaylist(int playlistId)
{
    // A playlist whose view has not been made yet has nothing to refresh.
    if (SongView* view = FindSongView(playlistId))
        view->RefreshList();
}

void LibraryPanel::OnUpdatePlaylistItem(int playlistId, int entryIndex)
{
    if (SongView* view = FindSongView(playlistId))
        view->RefreshEntry(entryIndex);
}

void LibraryPanel::OnDeletePlaylist(int playlistId)
{
    SongView* view = FindSongView(playlistId);
    PlaylistManager* playlists = PlaylistService();
    if (view == nullptr || playlistId == LibraryPlaylistId || playlists == nullptr)
        return;
    Freeze();
    if (SongPane() == view) {
        // The focus has moved to the playlist played from; its list takes the pane.
        int replacementId = playlists->GetFocusedPlaylistId();
        // If the focus still names the playlist being deleted, the library takes over: deleting 7
        // while 7 has the focus shows -2.
        if (replacementId == playlistId)
            replacementId = LibraryPlaylistId;
        SongView* replacement = FindSongView(replacementId);
        if (replacement == nullptr)
            replacement = MakeSongView(replacementId);
        view->Hide();
        replacement->Show();
        // The splitter must stop referring to the view before it is destroyed below.
        InnerSplitter->ReplaceWindow(view, replacement);
    }
    // Taken out of the map before it is closed and destroyed, so that FindSongView no longer
    // returns it.
    SongViews.erase(playlistId);
    view->Close();
    view->Destroy();
    Thaw();
}

}  // namespace Sonvia::UI::Panels
