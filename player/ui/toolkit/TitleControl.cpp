/*
 * Paints a label by hand: the constructor routes paint events to OnPaint, which hands a buffered
 * device context to Draw. SetLabel feeds both the layout, through the best size, and the next
 * paint.
 */
#include "TitleControl.h"

#include "UIResources.h"
#include "WindowHelpers.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

TitleControl::TitleControl(wxWindow* parent, wxWindowID id)
{
    // OnPaint covers the whole client area, so a separate background erase would only cause
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The border is drawn by the window itself, so it is chosen at creation.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Helpers::SetWindowStyleBit(this, wxBORDER_SIMPLE | wxALIGN_CENTRE, true);
    const UIResources& look = UIResources::Get();
    SetBackgroundColour(look.BackColour);
    SetForegroundColour(look.ForeColour);
    Bind(wxEVT_PAINT, &TitleControl::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

void TitleControl::SetLabel(const wxString& label)
{
    if (label == GetLabel())
        return;
    wxControl::SetLabel(label);
    // The cached best size was measured from the old text; without this, sizers would go on using
    // it.
    InvalidateBestSize();
    Refresh();
}

wxSize TitleControl::DoGetBestSize() const
{
    int tw = 0;
    int th = 0;
    GetTextExtent(GetLabel(), &tw, &th);
    // The size difference adds the border back: a 60 x 14 text with a border 1 pixel wide on each
    // side gives 70 x 20.
    return wxSize(tw + 8, th + 4) + (GetSize() - GetClientSize());
}

void TitleControl::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(GetLabel(), wxRect(size), wxALIGN_CENTRE);
}

void TitleControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

}  // namespace Sonvia::UI::Controls
