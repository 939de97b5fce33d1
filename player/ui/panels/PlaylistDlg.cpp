/*
 * Lets the user pick a playlist from a PlaylistView and hands its id back through Choose. OnOK
 * first ends any name edit, then turns the selected row into an id, and keeps the dialog open
 * while there is none. OK with a choice, Cancel, the close box and the destructor all close the
 * view through CloseView.
 */
#include "PlaylistDlg.h"

#include "ListViewControl.h"
#include "InfoDialog.h"
#include "PlaylistView.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/window.h>

wxIMPLEMENT_DYNAMIC_CLASS(PlaylistDlg, wxDialog);

wxBEGIN_EVENT_TABLE(PlaylistDlg, Sonvia::UI::BaseDialog)
    EVT_BUTTON(wxID_OK, PlaylistDlg::OnOK)
    EVT_BUTTON(wxID_CANCEL, PlaylistDlg::OnCancel)
    EVT_CLOSE(PlaylistDlg::OnClose)
wxEND_EVENT_TABLE()

PlaylistDlg::PlaylistDlg()
    : BaseDialog(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY,
                 wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString())
{
}

PlaylistDlg::PlaylistDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : BaseDialog(parent, id, title, position, size, style)
{
    CreateControls();
}

// Usually the second CloseView for the same view, after a button or the close box, so the view's
// Close has to bear repeated calls.
PlaylistDlg::~PlaylistDlg()
{
    CloseView();
}

// Returns false and leaves playlistId as it was unless OK ended the dialog with a playlist chosen;
// -1 stands for no choice.
bool PlaylistDlg::Choose(wxWindow* parent, int& playlistId)
{
    PlaylistDlg dialog(parent, DialogId, "Choose a Playlist");
    if (dialog.ShowModal() != wxID_OK || dialog.selectedPlaylistId == -1)
        return false;
    playlistId = dialog.selectedPlaylistId;
    return true;
}

void PlaylistDlg::CreateControls()
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    main->Add(inner, 1, wxEXPAND | wxALL, 5);
    playlistView = new Sonvia::UI::Panels::PlaylistView(this, true);
    playlistView->Initialize();
    inner->Add(playlistView, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    inner->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
}

void PlaylistDlg::OnOK(wxCommandEvent& event)
{
    // A playlist name being edited is committed before the choice is read.
    wxWindow* focused = playlistView != nullptr ? playlistView->GetList()->GetEditControl() : nullptr;
    // With no name being edited, whatever holds the focus gets the event instead.
    if (focused == nullptr)
        focused = wxWindow::FindFocus();
    if (focused != nullptr) {
        // A made-up loss of focus, handled before ProcessEvent returns; the real focus does not
        // move.
        wxFocusEvent lost(wxEVT_KILL_FOCUS, focused->GetId());
        lost.SetEventObject(focused);
        focused->GetEventHandler()->ProcessEvent(lost);
    }
    // Cleared first, so a choice from an earlier press of OK cannot survive.
    selectedPlaylistId = -1;
    if (playlistView != nullptr) {
        const long row = playlistView->GetList()->GetFirstSelected();
        // A heading row names no playlist.
        const int id = row >= 0 ? playlistView->RowPlaylistId(row) : 0;
        // No selection and a heading both arrive as 0 and become -1.
        selectedPlaylistId = id != 0 ? id : -1;
    }
    if (selectedPlaylistId == -1) {
        Sonvia::UI::InfoDialog(this, "Please choose a playlist where the song(s) should be added",
                               "Choose a Playlist", wxOK | wxICON_INFORMATION)
            .ShowModal();
        // Returning without Skip keeps the toolkit's OK handling from ending the dialog, so the
        // user can choose again.
        return;
    }
    // Skip only marks the event; the toolkit's handling follows after this method returns, so the
    // view is closed before the dialog ends.
    event.Skip();
    CloseView();
}

void PlaylistDlg::OnCancel(wxCommandEvent& event)
{
    event.Skip();
    CloseView();
}

void PlaylistDlg::OnClose(wxCloseEvent& event)
{
    event.Skip();
    CloseView();
}

void PlaylistDlg::CloseView()
{
    if (playlistView != nullptr)
        playlistView->Close();
}
