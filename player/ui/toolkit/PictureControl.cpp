/*
 * Paints a bitmap button and turns left presses and releases into events for the parent. OnMouse
 * switches the pressed state, which Draw reads to choose the picture, so both changes are followed
 * by a Refresh. Painting goes through a buffer that Draw fills from edge to edge, which is why
 * erasing the background does nothing.
 */
#include "PictureControl.h"

#include "ParentEvents.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(PictureControl, wxControl)
    EVT_MOUSE_EVENTS(PictureControl::OnMouse)
    EVT_ERASE_BACKGROUND(PictureControl::OnEraseBackground)
    EVT_PAINT(PictureControl::OnPaint)
wxEND_EVENT_TABLE()

PictureControl::PictureControl(wxWindow* parent, wxWindowID id)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
}

void PictureControl::SetLabel(const wxString& text)
{
    Text = text;
}

void PictureControl::SetBitmap(const wxBitmap& bitmap)
{
    NormalBitmap = bitmap;
    InvalidateBestSize();
}

wxSize PictureControl::DoGetBestSize() const
{
    if (NormalBitmap.IsOk())
        return NormalBitmap.GetSize();
    return wxControl::DoGetBestSize();
}

void PictureControl::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int bw = NormalBitmap.IsOk() ? NormalBitmap.GetWidth() : 0;
    const int bh = NormalBitmap.IsOk() ? NormalBitmap.GetHeight() : 0;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(Brush.IsOk() ? Brush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    // Both pictures are placed by the normal bitmap's size: in a 100 by 40 control, a 20 by 20
    // normal bitmap puts either one at (40, 10).
    const wxBitmap& shown = Pressed && PressedBitmap.IsOk() ? PressedBitmap : NormalBitmap;
    if (shown.IsOk())
        dc.DrawBitmap(shown, (size.GetWidth() - bw) / 2, (size.GetHeight() - bh) / 2, true);
}

void PictureControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

void PictureControl::OnEraseBackground(wxEraseEvent&) {}

void PictureControl::OnMouse(wxMouseEvent& event)
{
    if (event.LeftDown()) {
        Pressed = true;
        Refresh();
        HandToParent(this, event);
    } else if (event.LeftUp() && GetParent() != nullptr) {
        Pressed = false;
        // A handler that skips the event counts as not having handled it, so a parent that skips
        // the release still gets the click.
        if (!HandToParent(this, event))
            SendButtonClick(this);
        event.Skip();
        Refresh();
    }
}

}  // namespace Sonvia::UI::Controls
