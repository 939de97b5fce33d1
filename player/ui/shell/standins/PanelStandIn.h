#pragma once

#include "../BasePanel.h"

#include <wx/brush.h>

namespace Sonvia::UI::StandIns {

// Holds the place of a frame panel whose own class is not built yet: an
// empty base panel of the panel's minimum size, tiled with the bar brush the
// real panel draws (none: the black background), so the window shows its
// shape.
class PanelStandIn : public BasePanel {
public:
    PanelStandIn(wxWindow* parent, const wxSize& minimum, const wxBrush& brush = wxBrush());

private:
    void OnPaint(wxPaintEvent& event);

    wxBrush mBrush;
};

}  // namespace Sonvia::UI::StandIns
