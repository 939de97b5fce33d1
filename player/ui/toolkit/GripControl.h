#pragma once

#include "PictureControlEx.h"

namespace Sonvia::UI::Controls {

// The resize grip: "grab.png" in the bottom-right corner; dragging it more
// than 5 pixels in either direction resizes the application's top window by
// the whole displacement. It sends no events.
class GripControl : public PictureControlEx {
public:
    GripControl(wxWindow* parent, wxWindowID id);

    void Draw(wxDC& dc) override;
    bool IsDragging() const { return StartPoint != wxPoint(-1, -1); }

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxSize StartSize{0, 0};
    wxPoint StartPoint{-1, -1};

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
