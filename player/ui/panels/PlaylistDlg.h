#pragma once

#include "BaseDialog.h"

namespace Sonvia::UI::Panels {
class PlaylistView;
}

// A small modal dialog in which the user picks one of his playlists (for
// example the one found songs go into). It shows the playlist list in its
// chooser mode; after ShowModal ended with OK, selectedPlaylistId holds the
// chosen playlist's id, otherwise it stays -1.
class PlaylistDlg : public Sonvia::UI::BaseDialog {
public:
    enum { DialogId = 10001 };

    PlaylistDlg();
    PlaylistDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxSize(200, 400), long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~PlaylistDlg() override;

    // Runs the dialog "Choose a Playlist" over the parent; true with the
    // chosen playlist's id, false when the user cancelled.
    static bool Choose(wxWindow* parent, int& playlistId);

    Sonvia::UI::Panels::PlaylistView* GetPlaylistView() const { return playlistView; }

    int selectedPlaylistId = -1;

private:
    void CreateControls();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void CloseView();

    Sonvia::UI::Panels::PlaylistView* playlistView = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(PlaylistDlg);
    wxDECLARE_EVENT_TABLE();
};
