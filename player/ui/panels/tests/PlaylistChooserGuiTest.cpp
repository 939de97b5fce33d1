// The playlist chooser dialog over the program's playlists.
#include "LibraryViewsFixture.h"

#include "PlaylistDlg.h"

#include <wx/textctrl.h>
#include <wx/timer.h>

namespace Sonvia::Testing {
namespace {

using Chooser = LibraryViews;

// Leaves PlaylistDlg by OK, Cancel, Escape and the close box, directly and through Choose, and
// checks which playlist id comes out. ShowModal blocks the test, so a one-shot timer is started
// first; it fires inside the modal loop, selects a row and presses the button. Each dialog made
// here belongs to its test, which must call Destroy and then run the pending events.
PlaylistDlg* MakeChooser()
{
    return new PlaylistDlg(ViewsWorld::Get().Frame(), PlaylistDlg::DialogId, "Choose a Playlist");
}

// Handled before it returns, so callers can check the dialog's answer on the next line.
void Press(wxWindow* window, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(click);
}

long RowOfId(PlaylistView* view, int id)
{
    return view->FindRow(id);
}

TEST_F(Chooser, OkHandsBackTheSelectedPlaylistAndNothingElse)
{
    const int chosen = World().MakePlaylist(L"Chosen", {});
    const int keyed = World().MakePlaylist(L"Keyed", {});
    Playlists().MapPlaylistKey(L"Chooser Key", keyed);
    PlaylistDlg* dialog = MakeChooser();
    EXPECT_EQ(PlaylistDlg::DialogId, dialog->GetId());
    EXPECT_EQ("Choose a Playlist", dialog->GetTitle());
    EXPECT_EQ(wxSize(200, 400), dialog->GetSize());
    PlaylistView* view = dialog->GetPlaylistView();
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(view->IsChooserMode());
    UI::Controls::ListViewControl* list = view->GetList();

    // Nothing selected, then the key's heading row: asked to choose, the dialog stays.
    for (long row = list->GetFirstSelected(); row >= 0; row = list->GetFirstSelected())
        list->Select(row, false);
    Press(dialog, wxID_OK);
    // The key's heading stands directly above its playlist, hence one row less.
    const long heading = RowOfId(view, keyed) - 1;
    // A playlist found in row 0 would have no heading above it and give -1.
    ASSERT_GE(heading, 0);
    ASSERT_EQ(0, view->RowPlaylistId(heading));
    list->SelectItem(heading);
    // Makes sure the heading really took the selection; otherwise the second OK would only repeat
    // the case of nothing selected.
    ASSERT_EQ(heading, list->GetFirstSelected());
    Press(dialog, wxID_OK);
    // One message for each OK above: a heading, whose playlist id is 0, counts as no choice.
    ASSERT_EQ(2u, ModalAnswers::Get().GetShown().size());
    for (const ModalAnswers::Shown& shown : ModalAnswers::Get().GetShown()) {
        EXPECT_EQ("Choose a Playlist", shown.caption);
        EXPECT_EQ("Please choose a playlist where the song(s) should be added", shown.text);
    }
    EXPECT_EQ(-1, dialog->selectedPlaylistId);

    // Really shown: a row chosen and OK ends the modal run with the playlist.
    ModalAnswers::Get().Queue(wxID_NONE);
    wxTimer act;
    act.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        list->SelectItem(RowOfId(view, chosen));
        Press(dialog, wxID_OK);
    });
    // Must be started before ShowModal, which returns only once the timer's handler has pressed
    // OK. The handler uses locals by reference, and they all outlive the modal run.
    act.StartOnce(50);
    EXPECT_EQ(wxID_OK, dialog->ShowModal());
    EXPECT_EQ(chosen, dialog->selectedPlaylistId);
    dialog->Destroy();
    ProcessEvents();
}

TEST_F(Chooser, ChooseRunsTheDialogAndAnswersWithThePlaylist)
{
    const int target = World().MakePlaylist(L"Target", {});
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        ModalAnswers::Get().Queue(wxID_NONE);
        wxTimer act;
        act.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // Choose makes the dialog itself and hands out no pointer, so it is looked up by its
            // window id.
            auto* dialog = dynamic_cast<PlaylistDlg*>(wxWindow::FindWindowById(PlaylistDlg::DialogId));
            ASSERT_NE(nullptr, dialog);
            // The row is selected for Cancel too, so an unchanged result shows that the selection
            // was dropped and not merely missing.
            dialog->GetPlaylistView()->GetList()->SelectItem(RowOfId(dialog->GetPlaylistView(), target));
            Press(dialog, ok ? wxID_OK : wxID_CANCEL);
        });
        act.StartOnce(50);
        // A value that stands for no answer: after Cancel the caller's variable must still hold
        // it.
        int chosen = 12345;
        EXPECT_EQ(ok, PlaylistDlg::Choose(ViewsWorld::Get().Frame(), chosen));
        EXPECT_EQ(ok ? target : 12345, chosen);
    }
}

TEST_F(Chooser, OkDuringARenameCommitsTheNameFirst)
{
    const int renamed = World().MakePlaylist(L"Before", {});
    PlaylistDlg* dialog = MakeChooser();
    // Shown without a modal loop, so the test can go on to open the label editor itself.
    dialog->Show();
    ProcessEvents();
    PlaylistView* view = dialog->GetPlaylistView();
    UI::Controls::ListViewControl* list = view->GetList();
    const long row = RowOfId(view, renamed);
    list->SelectItem(row);
    wxTextCtrl* edit = list->EditLabel(row);
    ASSERT_NE(nullptr, edit);
    // The text is only typed, with no Enter: pressing OK has to commit it.
    edit->SetValue("After");
    Press(dialog, wxID_OK);
    ProcessEvents();
    EXPECT_EQ(renamed, dialog->selectedPlaylistId);
    EXPECT_EQ(L"After", Playlists().GetPlaylistName(renamed));
    // OK has to hide the dialog even though no modal run is there to end.
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
    ProcessEvents();
}

TEST_F(Chooser, CancelEscapeAndTheCloseBoxLeaveNoChoice)
{
    const int playlist = World().MakePlaylist(L"Not Taken", {});
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        PlaylistDlg* dialog = MakeChooser();
        // Selected before each way out, so that -1 afterwards means the choice was refused, not
        // that none was made.
        dialog->GetPlaylistView()->GetList()->SelectItem(RowOfId(dialog->GetPlaylistView(), playlist));
        ModalAnswers::Get().Queue(wxID_NONE);
        wxTimer act;
        act.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (way == 0) {
                Press(dialog, wxID_CANCEL);
            } else if (way == 1) {
                // wxWidgets dialogs look for Escape in the char hook event, which comes before
                // normal key handling.
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                escape.SetEventObject(dialog);
                dialog->GetEventHandler()->ProcessEvent(escape);
            } else {
                // Close sends the same close event as the window's close box, which a wxDialog by
                // default treats as Cancel.
                dialog->Close();
            }
        });
        act.StartOnce(50);
        EXPECT_EQ(wxID_CANCEL, dialog->ShowModal());
        EXPECT_EQ(-1, dialog->selectedPlaylistId);
        dialog->Destroy();
        ProcessEvents();
    }
}

}  // namespace
}  // namespace Sonvia::Testing
