/*
 * Swaps black for a near-black on the way into the base field's foreground colour and back again
 * on the way out. The focus handlers only pass their events on to wxTextCtrl.
 */
#include "TextControl.h"

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(TextControl, wxTextCtrl)
    EVT_SET_FOCUS(TextControl::OnSetFocus)
    EVT_KILL_FOCUS(TextControl::OnKillFocus)
wxEND_EVENT_TABLE()

const wxColour TextControl::StoredBlack(1, 1, 1);

namespace {

// Alpha is not compared, so a translucent black counts as black too. An invalid colour matches
// nothing and so passes through both accessors unchanged.
bool SameRgb(const wxColour& a, const wxColour& b)
{
    return a.IsOk() && b.IsOk() && a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

}  // namespace

TextControl::TextControl(wxWindow* parent, wxWindowID id, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style)
{
}

void TextControl::SetTextColour(const wxColour& colour)
{
    SetForegroundColour(SameRgb(colour, *wxBLACK) ? StoredBlack : colour);
}

wxColour TextControl::GetTextColour() const
{
    const wxColour colour = GetForegroundColour();
    // A caller that stored 1, 1, 1 itself also reads back black, as the two cannot be told apart
    // here.
    return SameRgb(colour, StoredBlack) ? *wxBLACK : colour;
}

// The field's own focus handling (caret, selection) still runs.
void TextControl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void TextControl::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
}

}  // namespace Sonvia::UI::Controls
