#pragma once

#include <wx/generic/stattextg.h>

namespace Sonvia::UI::Controls {

// A text that looks and acts like a link: blue, underlined, the hand cursor
// while the pointer is over it, and on the left-button release a
// button-clicked command event with its id at the parent (bind it like a
// button's).
class HyperTextCtrl : public wxGenericStaticText {
public:
    HyperTextCtrl(wxWindow* parent, wxWindowID id, const wxString& label);

private:
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
