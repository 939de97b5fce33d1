#pragma once

#include <wx/control.h>

class wxDC;

namespace Sonvia::UI::Controls {

// A panel's title line: its label centred in a simple border, with the hand
// cursor. Owners set the text with SetLabel. Owner-drawn, so that it gets
// mouse events on this toolkit.
class TitleControl : public wxControl {
public:
    TitleControl(wxWindow* parent, wxWindowID id = wxID_ANY);

    void SetLabel(const wxString& label) override;
    virtual void Draw(wxDC& dc);
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
};

}  // namespace Sonvia::UI::Controls
