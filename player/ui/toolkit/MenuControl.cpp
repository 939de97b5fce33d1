/*
 * Opens an action menu from a label. The menu's open and close events set and clear one pointer
 * shared by these labels, which tells a label the pointer slides onto, with the button held, that
 * another menu is open. The same events take the background brush away and put it back.
 */
#include "MenuControl.h"

#include "OpenDialogs.h"

namespace Sonvia::UI::Controls {

wxIMPLEMENT_DYNAMIC_CLASS(MenuControl, wxControl);

wxBEGIN_EVENT_TABLE(MenuControl, LabelControl)
    EVT_LEFT_DOWN(MenuControl::OnLeftDown)
    EVT_MOTION(MenuControl::OnMotion)
    EVT_MENU_OPEN(MenuControl::OnMenuOpen)
    EVT_MENU_CLOSE(MenuControl::OnMenuClose)
    EVT_MOUSE_CAPTURE_CHANGED(MenuControl::OnCaptureChanged)
wxEND_EVENT_TABLE()

MenuControl* MenuControl::sOpen = nullptr;

MenuControl::MenuControl() = default;

MenuControl::~MenuControl()
{
    if (sOpen == this)
        sOpen = nullptr;
}

void MenuControl::SetText(const wxString& text)
{
    Text = text;
    FitToText();
    const wxSize size = GetSize() + wxSize(10, 0);
    SetSize(size);
    SetMinSize(size);
}

void MenuControl::PopUp()
{
    OpenDialogs::PopUpMenu(*this, mMenu, 0, GetSize().GetHeight());
}

// A capture change with the pointer over the label sets mPointerOnLabel; the next press is then
// spent on clearing the flag and does not pop the menu up again.
void MenuControl::OnLeftDown(wxMouseEvent&)
{
    if (sOpen != this && !mPointerOnLabel)
        PopUp();
    else
        mPointerOnLabel = false;
}

void MenuControl::OnMotion(wxMouseEvent& event)
{
    if (event.LeftIsDown() && sOpen != nullptr && sOpen != this)
        PopUp();
}

void MenuControl::OnMenuOpen(wxMenuEvent& event)
{
    mMenu.UpdateItems();
    mPointerOnLabel = false;
    sOpen = this;
    // A second opening without a close between finds the brush already null and skips this block,
    // so the saved brush survives.
    if (BackgroundBrush.IsOk()) {
        if (!(mSavedBrush == BackgroundBrush))
            mSavedBrush = BackgroundBrush;
        BackgroundBrush = wxNullBrush;
    }
    Refresh();
    event.Skip();
}

void MenuControl::OnMenuClose(wxMenuEvent& event)
{
    sOpen = nullptr;
    if (!(BackgroundBrush == mSavedBrush))
        BackgroundBrush = mSavedBrush;
    mSavedBrush = wxNullBrush;
    Refresh();
    event.Skip();
}

void MenuControl::OnCaptureChanged(wxMouseCaptureChangedEvent&)
{
    wxPoint pointer;
    if (wxFindWindowAtPointer(pointer) == this)
        mPointerOnLabel = true;
}

}  // namespace Sonvia::UI::Controls
