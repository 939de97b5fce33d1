#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/control.h>

class wxDC;
class wxImageList;

namespace Sonvia::UI::Controls {

// The program's horizontal slider: a line image with a thumb image on it,
// optionally an icon from an image list beside the line (the icon follows
// the value), the range and value as doubles. The left button takes the
// mouse and moves the thumb while held; every change is reported as a
// wxEVT_SCROLL_TOP scroll event with the control's id (the event carries no
// value: read `value`): with liveTracking one per accepted position, without
// it one when the drag ends (release, or the pointer leaving), each accepted
// position then reported as wxEVT_SCROLL_THUMBTRACK only.
//
// Positions off the line are ignored, not clamped. Enable(false) keeps the
// look and stops the mouse from moving the thumb (a click still takes the
// mouse, and without live tracking still reports on release).
class SliderControl : public wxControl {
public:
    SliderControl(wxWindow* parent, wxWindowID id);
    ~SliderControl() override;

    // Ignored while dragging; repaints in any case.
    void SetValue(double newValue);
    void UpdateImageIndex();
    // Only gates the mouse: the window itself stays enabled.
    bool Enable(bool enable = true) override;
    // Whether the mouse moves the thumb (wxWindow::IsEnabled is the window's).
    bool IsSliderEnabled() const { return enabled; }

    // Where the thumb's left edge is, from the line's left end.
    int GetThumbOffset() const;
    // The line's left end for the mouse.
    int GetHitLineLeft() const;
    // The line's left end as painted.
    int GetPaintLineX() const;

    virtual void Draw(wxDC& dc);
    bool AcceptsFocus() const override { return false; }

    // Owners set these directly (then refresh).
    wxBitmap lineBitmap;
    wxBitmap thumbBitmap;
    wxBrush backgroundBrush;
    double minValue = 0.0;
    double maxValue = 1.0;
    double value = 0.0;
    bool dragging = false;
    bool liveTracking = true;
    bool enabled = true;
    int imageIndex = 0;
    wxImageList* imageList = nullptr;  // not owned
    bool iconOnRight = false;

private:
    int Travel() const;
    // The icon (or label) beside the line.
    wxSize MeasureIcon(wxDC* dc) const;
    void MoveThumbTo(int x);
    void SendScroll(wxEventType type = wxEVT_SCROLL_TOP);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
