/*
 * Draws a text in the link font and colour, switches the cursor as the pointer enters and leaves,
 * and turns a left release into a button event processed by the parent.
 */
#include "HyperTextCtrl.h"

#include "UIResources.h"

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(HyperTextCtrl, wxGenericStaticText)
    EVT_ENTER_WINDOW(HyperTextCtrl::OnEnterWindow)
    EVT_LEAVE_WINDOW(HyperTextCtrl::OnLeaveWindow)
    EVT_LEFT_UP(HyperTextCtrl::OnLeftUp)
wxEND_EVENT_TABLE()

HyperTextCtrl::HyperTextCtrl(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxGenericStaticText(parent, id, label)
{
    const wxFont& font = UIResources::Get().LinkFont;
    if (font.IsOk())
        SetFont(font);
    SetForegroundColour(*wxBLUE);
    // Comes after the font, so that the size is measured with the link font.
    SetInitialSize();
}

void HyperTextCtrl::OnEnterWindow(wxMouseEvent&)
{
    SetCursor(wxCursor(wxCURSOR_HAND));
}

void HyperTextCtrl::OnLeaveWindow(wxMouseEvent&)
{
    SetCursor(*wxSTANDARD_CURSOR);
}

void HyperTextCtrl::OnLeftUp(wxMouseEvent&)
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    // Lets a handler at the parent tell which control sent the event.
    click.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(click);
}

}  // namespace Sonvia::UI::Controls
