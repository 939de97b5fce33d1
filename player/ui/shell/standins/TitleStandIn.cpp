/*
 * Paints the window's label, left-aligned and centred vertically, over a background in the shared
 * UI colours.
 */
#include "TitleStandIn.h"

#include "../UIResources.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::StandIns {

TitleStandIn::TitleStandIn(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 20), wxNO_BORDER)
{
    // wxAutoBufferedPaintDC requires this style; the system then erases nothing, so OnPaint has to
    // clear the whole area before it draws the label.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(UIResources::Get().BackColour);
    SetForegroundColour(UIResources::Get().ForeColour);
    Bind(wxEVT_PAINT, &TitleStandIn::OnPaint, this);
}

void TitleStandIn::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawLabel(GetLabel(), GetClientRect(), wxALIGN_CENTRE_VERTICAL | wxALIGN_LEFT);
}

}  // namespace Sonvia::UI::StandIns
