/*
 * Draws a grip bitmap and turns a drag on it into a new size for the application's top window. The
 * press stores the window's size and the pointer's place, each move computes the size afresh from
 * those two, and the release or a lost capture ends the drag. StartPoint at (-1, -1) means that no
 * drag is on.
 */
#include "GripControl.h"

#include "UIResources.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(GripControl, PictureControlEx)
    EVT_SIZE(GripControl::OnSize)
    EVT_PAINT(GripControl::OnPaint)
    EVT_MOUSE_EVENTS(GripControl::OnMouse)
    EVT_ERASE_BACKGROUND(GripControl::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(GripControl::OnCaptureLost)
wxEND_EVENT_TABLE()

GripControl::GripControl(wxWindow* parent, wxWindowID id) : PictureControlEx(parent, id, 1024)
{
    NormalBitmap = UIResources::Get().GetBitmap(L"grab.png");
    FitToContent();
    Refresh();
    SetCursor(wxCursor(wxCURSOR_SIZENWSE));
}

void GripControl::Draw(wxDC& dc)
{
    DrawBackground(dc);
    if (!NormalBitmap.IsOk())
        return;
    const wxSize size = GetClientSize();
    dc.DrawBitmap(NormalBitmap, size.GetWidth() - NormalBitmap.GetWidth(), size.GetHeight() - NormalBitmap.GetHeight(),
                  false);
}

void GripControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

// Handled without Skip, so no size handler of a base class runs after it.
void GripControl::OnSize(wxSizeEvent&) {}

void GripControl::OnEraseBackground(wxEraseEvent&) {}

void GripControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so the drag is ended without ReleaseMouse.
    StartPoint = wxPoint(-1, -1);
}

void GripControl::OnMouse(wxMouseEvent& event)
{
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (event.LeftDown()) {
        if (top == nullptr)
            return;
        StartSize = top->GetSize();
        // Screen coordinates, because the grip can move along with the window's corner while it is
        // resized.
        StartPoint = ClientToScreen(event.GetPosition());
        if (!HasCapture())
            CaptureMouse();
    } else if (event.LeftUp()) {
        StartPoint = wxPoint(-1, -1);
        if (HasCapture())
            ReleaseMouse();
    } else if (event.LeftIsDown() && StartPoint != wxPoint(-1, -1) && top != nullptr) {
        const wxPoint at = ClientToScreen(event.GetPosition());
        const int dx = at.x - StartPoint.x;
        const int dy = at.y - StartPoint.y;
        // From 800 x 600, a pointer 30 right and 10 up of the start gives 830 x 590. Back within 5
        // pixels both ways, the window keeps the last size it was given.
        if (dx > 5 || dx < -5 || dy > 5 || dy < -5)
            top->SetSize(StartSize.GetWidth() + dx, StartSize.GetHeight() + dy);
    }
}

}  // namespace Sonvia::UI::Controls
