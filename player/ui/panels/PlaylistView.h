#pragma once

#include "BasePanel.h"
#include "PlaylistDropTarget.h"

#include "api/IActionGroup.h"
#include "api/IEventHandler.h"
#include "api/IMediaHost.h"

#include <wx/listctrl.h>

#include <map>
#include <vector>

class wxMenu;

namespace Sonvia::UI {
class ContextMenu;
namespace Controls {
class CustomToolBar;
class ListViewControl;
}  // namespace Controls
}  // namespace Sonvia::UI

namespace Sonvia::UI::Panels {

// The narrow list of playlists beside the song list: the special playlists
// first, then the user's, those with a key under a bold header of the key;
// the playlist played from carries a small image. Its selection and the
// playlist manager's focused playlist follow each other. Playlists are
// created, renamed, deleted, shared and filled (files, folders, streams,
// playlist files, add-on packages) from its tool bar, its three context
// menus, the Delete keys and the File menu, for which it is the action group
// "File". Songs and files can be dropped on a playlist; a whole playlist can
// be dragged onto another.
//
// In chooser mode (the playlist chooser dialog) it lists only the playlists
// that may be chosen, shows no images, has only the New and Delete tools,
// never moves the focused playlist and ignores header clicks.
//
// Life: constructed -> Initialize (subscriptions, tool bar, first fill) ->
// ... -> Close (unsubscribes) -> destroyed with its owner.
class PlaylistView : public BasePanel,
                     public API::IMediaHost,
                     public API::IActionGroup,
                     public PlaylistDropTarget::Owner {
public:
    // Tools of the bar under the list, and the commands of the menus.
    enum Tool { NewTool = 2, DeleteTool = 3, ShareTool = 4, ImportMusicTool = 5 };
    enum Command {
        NewPlaylistShowingLibrary = 2,
        ImportFiles = 6,
        ImportFolder = 7,
        ImportUrl = 8,
        DeletePlaylistCommand = 9,
        DeletePlaylistAndSongs = 10,
        NewPlaylistCommand = 11,
        ImportPlaylist = 12,
        ImportPackage = 13,
        ExportPackage = 14,
        RenamePlaylist = 15,
        SharePlaylist = 16,
        Exit = 5006,
    };

    PlaylistView(wxWindow* parent, bool chooserMode);
    ~PlaylistView() override;

    void Initialize() override;
    // Unsubscribes; nothing else.
    void Close() override;

    void RefreshPlaylists();
    void MarkActivePlaylist();
    void UpdateToolStates(int playlistId);

    // IMediaHost: the selected rows' data words as unsigned 32-bit numbers.
    void GetSelection(std::vector<std::wstring>& out) override;
    // Also IActionGroup::Execute: menus pass the action's id.
    void Execute(int command) override { ExecuteCommand(command); }
    bool Supports(int) override { return false; }
    bool GetState(int) override { return true; }

    // IActionGroup "File"
    void GetName(char* buffer) override;
    using BasePanel::GetName;
    int GetCount() override;
    API::IAction* GetAction(int index) override;
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override;

    // PlaylistDropTarget::Owner
    wxDragResult OnDragOver(int x, int y, wxDragResult suggested) override;
    void OnDragLeave() override;
    wxDragResult OnDropEntries(int x, int y, const std::vector<PlaylistEntryRecord>& entries,
                               wxDragResult suggested) override;
    wxDragResult OnDropFiles(int x, int y, const wxArrayString& files, wxDragResult suggested) override;

    // Runs a command of the menus, the File menu or a plug-in; unknown ids do nothing.
    void ExecuteCommand(int command);

    bool IsChooserMode() const { return ChooserMode; }
    Controls::ListViewControl* GetList() const { return ListView; }
    Controls::CustomToolBar* GetListToolBar() const { return ListToolBar; }
    UI::ContextMenu* GetNewMenu() const { return NewMenu; }
    UI::ContextMenu* GetPlaylistMenu() const { return PlaylistMenu; }
    UI::ContextMenu* GetSpecialMenu() const { return SpecialMenu; }
    int GetActiveId() const { return ActiveId; }
    int GetDropRow() const { return DropRow; }
    // The row whose data word is the id; -1 when none.
    long FindRow(int playlistId) const;
    // The data word of a row as a playlist id (0 for a header row or none).
    int RowPlaylistId(long row) const;

    SONVIA_RESERVED_SLOTS

private:
    template <void (PlaylistView::*Operation)()>
    class Handler : public API::IEventHandler {
    public:
        explicit Handler(PlaylistView* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override
        {
            (mOwner->*Operation)();
            return 0;
        }
        SONVIA_RESERVED_SLOTS

    private:
        PlaylistView* mOwner;
    };
    class OnFocusedPlaylistChangeHandler : public API::IEventHandler {
    public:
        explicit OnFocusedPlaylistChangeHandler(PlaylistView* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        PlaylistView* mOwner;
    };
    class OnAddPlaylistHandler : public API::IEventHandler {
    public:
        explicit OnAddPlaylistHandler(PlaylistView* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        PlaylistView* mOwner;
    };
    using OnImportDoneHandler = Handler<&PlaylistView::RefreshPlaylists>;
    using OnActivePlaylistChangeHandler = Handler<&PlaylistView::MarkActivePlaylist>;
    using RefreshPlaylistsHandler = Handler<&PlaylistView::RefreshPlaylists>;

    // Commands (the view's commands file).
    void OnNewPlaylist();
    void OnNewPlaylistTool(wxCommandEvent& event);
    void OnDeletePlaylist();
    void OnDeletePlaylistTool(wxCommandEvent& event);
    void OnSharePlaylist();
    void OnSharePlaylistTool(wxCommandEvent& event);
    void OnImportMusic(wxCommandEvent& event);
    void ImportFilesInto(int playlistId);
    void ImportFolderInto(int playlistId);
    void ImportUrlIntoSelected();
    void DeleteSelectedPlaylistAndSongs();
    void ImportPlaylistFile();
    void ImportPackageFile();
    void ExportSelectedPackage();
    void RenameSelected();
    // The selected row's playlist id (0 for a header row or no selection)
    // and text; false when no row is selected.
    bool SelectedRow(long& row, int& id, wxString& text) const;

    void OnPlaylistAdded(int playlistId);
    void SelectFocusedRow(int playlistId);
    void Unhighlight();
    long AppendRow(int data, const wxString& text);

    void OnSize(wxSizeEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnColumnBeginDrag(wxListEvent& event);
    void OnKeyDown(wxListEvent& event);
    void OnPaint(wxPaintEvent& event);

    Controls::ListViewControl* ListView = nullptr;
    UI::ContextMenu* NewMenu = nullptr;
    UI::ContextMenu* PlaylistMenu = nullptr;
    UI::ContextMenu* SpecialMenu = nullptr;
    Controls::CustomToolBar* ListToolBar = nullptr;
    int DropRow = -1;
    int DragRow = -1;
    const bool ChooserMode;
    bool Selecting = false;
    int ActiveId = 0;
    bool FromView = false;
    bool Subscribed = false;
    std::map<wxString, int> KeyRows;

    OnImportDoneHandler ImportDoneHandler;
    OnActivePlaylistChangeHandler ActivePlaylistChangeHandler;
    OnAddPlaylistHandler AddPlaylistHandler;
    RefreshPlaylistsHandler PlaylistsHandler;
    OnFocusedPlaylistChangeHandler FocusedPlaylistChangeHandler;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
