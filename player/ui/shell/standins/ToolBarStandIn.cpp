/*
 * Fills the strip with the bar brush, or with the background colour while no valid brush is set.
 */
#include "ToolBarStandIn.h"

#include "../UIResources.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::StandIns {

ToolBarStandIn::ToolBarStandIn(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER)
{
    // Required by wxAutoBufferedPaintDC; OnPaint must therefore cover the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(UIResources::Get().BackColour);
    Bind(wxEVT_PAINT, &ToolBarStandIn::OnPaint, this);
}

void ToolBarStandIn::SetBarBrush(const wxBrush& brush)
{
    mBrush = brush;
    // Asks for a repaint, since the new brush shows at the next paint.
    Refresh();
}

void ToolBarStandIn::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(mBrush.IsOk() ? mBrush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(GetClientRect());
}

}  // namespace Sonvia::UI::StandIns
