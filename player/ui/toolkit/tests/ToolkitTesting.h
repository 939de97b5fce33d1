#pragma once

// Helpers of the toolkit's window tests: synthetic mouse events sent to the
// exact handler chain, drawing a control into memory, real pointer clicks.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/window.h>

namespace Sonvia::Testing {

// A mouse event of the type at (x, y) of the window (the left button
// reported held when leftDown), processed by the window's handlers; true
// when a handler took it (did not skip it).
inline bool SendMouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown = false)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = leftDown;
    event.SetEventObject(window);
    event.SetId(window->GetId());
    return window->GetEventHandler()->ProcessEvent(event);
}

// What the control's Draw paints, at its client size.
template <class Control>
wxImage Render(Control* control)
{
    const wxSize size = control->GetClientSize();
    wxBitmap bitmap(size.GetWidth() > 0 ? size.GetWidth() : 1, size.GetHeight() > 0 ? size.GetHeight() : 1);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        control->Draw(dc);
    }
    return bitmap.ConvertToImage();
}

inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A solid bitmap, for telling pictures apart in drawings.
inline wxBitmap SolidBitmap(int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// A real pointer click (XTest) at a point of the window's client area.
void ClickAt(wxWindow* window, const wxPoint& point, int button = wxMOUSE_BTN_LEFT);

}  // namespace Sonvia::Testing
