#pragma once

#include "BasePanel.h"

#include "api/IEventHandler.h"

#include <wx/string.h>

#include <map>

class wxSplitterWindow;

namespace Sonvia::UI::Panels {

class LocalSkinPanel;
class PlaylistView;
class SongView;

// The library task's view: the playlist list on the left, the song list of
// the focused playlist on the right, the local Echoverse library below. It
// keeps one song list per playlist shown so far (each with its own columns,
// sort order and scroll position) and keeps them in step with the playlist
// manager; the music search text applies to all of them.
//
// Life: constructed by the library task -> Initialize (once, when first
// shown) -> ... -> Close.
class LibraryPanel : public BasePanel {
public:
    explicit LibraryPanel(wxWindow* parent);
    ~LibraryPanel() override;

    void Initialize() override;
    void Close() override;

    // The music search: every song list is filtered by it, the shown one at
    // once, the others when they are shown again.
    void SetMusicFilter(const wxString& text);
    void FilterSkins(const wxString& text);

    PlaylistView* GetPlaylists() const { return Playlists; }
    LocalSkinPanel* GetSkinLibrary() const { return SkinLibrary; }
    // The song list of the playlist; null when it was never shown.
    SongView* FindSongView(int playlistId) const;
    // The song list in the song pane now.
    SongView* GetShownSongView() const;
    const std::map<int, SongView*>& GetSongViews() const { return SongViews; }
    wxSplitterWindow* GetInnerSplitter() const { return InnerSplitter; }
    wxSplitterWindow* GetOuterSplitter() const { return OuterSplitter; }
    const wxString& GetMusicFilter() const { return Filter; }

    void OnFocusedPlaylistChange(int playlistId);
    void OnPlaylistVisibilityChange();
    void OnUpdatePlaylist(int playlistId);
    void OnUpdatePlaylistItem(int playlistId, int entryIndex);
    void OnDeletePlaylist(int playlistId);

    SONVIA_RESERVED_SLOTS

private:
    // Calls one panel operation with the event's playlist id and entry index.
    class PlaylistEventHandler : public API::IEventHandler {
    public:
        using Operation = void (LibraryPanel::*)(int playlistId, int entryIndex);
        PlaylistEventHandler(LibraryPanel* owner, Operation operation) : mOwner(owner), mOperation(operation) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        LibraryPanel* mOwner;
        Operation mOperation;
    };

    void UpdatePlaylist(int playlistId, int) { OnUpdatePlaylist(playlistId); }
    void UpdatePlaylistItem(int playlistId, int entryIndex) { OnUpdatePlaylistItem(playlistId, entryIndex); }
    void DeletePlaylist(int playlistId, int) { OnDeletePlaylist(playlistId); }
    void VisibilityChange(int, int) { OnPlaylistVisibilityChange(); }
    void FocusedPlaylistChange(int playlistId, int) { OnFocusedPlaylistChange(playlistId); }
    // The window in the song pane: the right pane, or the only one while the
    // playlist area is hidden.
    wxWindow* SongPane() const;
    SongView* MakeSongView(int playlistId);

    wxSplitterWindow* OuterSplitter = nullptr;
    wxSplitterWindow* InnerSplitter = nullptr;
    PlaylistView* Playlists = nullptr;
    LocalSkinPanel* SkinLibrary = nullptr;
    std::map<int, SongView*> SongViews;
    int SavedSash = 130;
    wxString Filter;
    bool Subscribed = false;

    PlaylistEventHandler UpdatePlaylistHandler;
    PlaylistEventHandler UpdatePlaylistItemHandler;
    PlaylistEventHandler OnDeletePlaylistHandler;
    PlaylistEventHandler OnPlaylistVisibilityChangeHandler;
    PlaylistEventHandler OnFocusedPlaylistChangeHandler;
};

}  // namespace Sonvia::UI::Panels
