#include "SearchBoxControl.h"

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(SearchBoxControl, TextControl)
    EVT_SET_FOCUS(SearchBoxControl::OnSetFocus)
    EVT_KILL_FOCUS(SearchBoxControl::OnKillFocus)
    EVT_LEFT_DOWN(SearchBoxControl::OnLeftDown)
wxEND_EVENT_TABLE()

SearchBoxControl::SearchBoxControl(wxWindow* parent, wxWindowID id)
    : TextControl(parent, id, wxNO_BORDER | wxTE_NOHIDESEL | wxTE_PROCESS_ENTER)
{
}

bool SearchBoxControl::ShowsUserText() const
{
    return GetTextColour() == *wxBLACK;
}

void SearchBoxControl::SetHintText(const wxString& text)
{
    SetTextColour(*wxLIGHT_GREY);
    ChangeValue(text);
    if (mFocused) {
        Clear();
        SetTextColour(*wxBLACK);
    }
}

wxString SearchBoxControl::GetHintText() const
{
    return ShowsUserText() ? wxString() : GetValue();
}

void SearchBoxControl::Clear()
{
    // ChangeValue sends nothing; the one event is ours.
    ChangeValue(wxEmptyString);
    wxCommandEvent changed(wxEVT_TEXT, GetId());
    changed.SetString(wxEmptyString);
    changed.SetEventObject(this);
    GetEventHandler()->ProcessEvent(changed);
}

void SearchBoxControl::OnSetFocus(wxFocusEvent& event)
{
    mFocused = true;
    if (!GetValue().empty() && !ShowsUserText())
        Clear();
    SetTextColour(*wxBLACK);
    event.Skip();
}

void SearchBoxControl::OnKillFocus(wxFocusEvent& event)
{
    mFocused = false;
    if (GetValue().empty())
        Clear();
    event.Skip();
}

void SearchBoxControl::OnLeftDown(wxMouseEvent& event)
{
    if (!mFocused) {
        // The focus event may come later: until then the owner must already
        // see a focused box, or it would put the hint back on the Clear below
        // (and the black text would make the hint the user's text).
        mFocused = true;
        SetFocus();
        // The hint goes whatever the field selected on taking the focus: the
        // click places the caret inside a selected hint too, and typing would
        // then go into the hint.
        if (!ShowsUserText())
            Clear();
        SetTextColour(*wxBLACK);
    }
    event.Skip();
}

}  // namespace Sonvia::UI::Controls
