#pragma once

#include <wx/panel.h>

namespace Sonvia::UI::StandIns {

// Holds the place of the panel title until the toolkit's TitleControl
// exists: a strip that draws its label.
class TitleStandIn : public wxPanel {
public:
    explicit TitleStandIn(wxWindow* parent);

private:
    void OnPaint(wxPaintEvent& event);
};

}  // namespace Sonvia::UI::StandIns
