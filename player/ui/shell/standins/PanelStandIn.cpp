/*
 * Fixes the panel's minimum size and, given a valid brush, fills its client area with it on each
 * paint.
 */
#include "PanelStandIn.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::StandIns {

PanelStandIn::PanelStandIn(wxWindow* parent, const wxSize& minimum, const wxBrush& brush)
    : BasePanel(parent), mBrush(brush)
{
    SetMinSize(minimum);
    // OnPaint is bound just for a valid brush, so it can use mBrush unchecked.
    if (mBrush.IsOk()) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &PanelStandIn::OnPaint, this);
    }
}

void PanelStandIn::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(mBrush);
    dc.DrawRectangle(GetClientRect());
}

}  // namespace Sonvia::UI::StandIns
