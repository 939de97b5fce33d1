#pragma once

#include "TextControl.h"

namespace Sonvia::UI::Controls {

// The search field: while it is empty and unfocused it can show a grey hint.
// The text colour tells the two apart: black is the user's text, any other
// colour (light grey) the hint. Gaining the focus clears a hint; losing it
// with an empty field clears it again, which tells the owner (through one
// text event with the empty string) that it may show the hint anew.
class SearchBoxControl : public TextControl {
public:
    SearchBoxControl(wxWindow* parent, wxWindowID id);

    // Shows the hint in grey; in a focused box the field is cleared at once
    // and the text is black. (Named apart from wxTextEntry::SetHint, the
    // native placeholder.)
    void SetHintText(const wxString& text);
    // The hint shown, empty when the field holds the user's text.
    wxString GetHintText() const;
    // Empties the field and sends exactly one text event with the empty
    // string, also when it was empty already.
    void Clear() override;

    bool IsFocused() const { return mFocused; }

private:
    bool ShowsUserText() const;
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    bool mFocused = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
