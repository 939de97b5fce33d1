/*
 * Paints a slider and turns mouse positions into values. The SliderGeometry functions do the
 * arithmetic; the methods here feed them bitmap, icon and client widths. A press or drag goes
 * through MoveThumbTo, which stores the value, sends the event, picks the icon and repaints.
 * Values from the owner come in through SetValue, which sends no event and gives way to a drag in
 * progress.
 */
#include "SliderControl.h"

#include "UIResources.h"
#include "WindowHelpers.h"
#include "logic/SliderGeometry.h"

#include <wx/dcbuffer.h>
#include <wx/imaglist.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(SliderControl, wxControl)
    EVT_PAINT(SliderControl::OnPaint)
    EVT_LEFT_DOWN(SliderControl::OnLeftDown)
    EVT_LEFT_UP(SliderControl::OnMouseUp)
    EVT_LEAVE_WINDOW(SliderControl::OnMouseUp)
    EVT_MOTION(SliderControl::OnMouseMove)
    EVT_ERASE_BACKGROUND(SliderControl::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(SliderControl::OnCaptureLost)
wxEND_EVENT_TABLE()

SliderControl::SliderControl(wxWindow* parent, wxWindowID id)
{
    // Set before Create so that the window starts with its background left to OnPaint, where Draw
    // fills the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    const UIResources& look = UIResources::Get();
    lineBitmap = look.GetBitmap(L"volume_line.png");
    thumbBitmap = look.GetBitmap(L"volume_slider.png");
    SetBackgroundColour(look.BackColour);
    SetForegroundColour(look.ForeColour);
    Helpers::SetFontPointSize(this, 6);
}

SliderControl::~SliderControl() = default;

int SliderControl::Travel() const
{
    // A missing bitmap counts as 0 pixels wide, here and in the other measurements.
    const int lw = lineBitmap.IsOk() ? lineBitmap.GetWidth() : 0;
    const int tw = thumbBitmap.IsOk() ? thumbBitmap.GetWidth() : 0;
    return SliderTravel(lw, tw);
}

int SliderControl::GetThumbOffset() const
{
    return SliderThumbOffset(value, minValue, maxValue, Travel());
}

void SliderControl::SetValue(double newValue)
{
    // A value set during a drag is dropped, not kept for later, so the owner has to set it again
    // once the drag is over.
    if (!dragging) {
        value = newValue;
        UpdateImageIndex();
    }
    Refresh();
}

void SliderControl::UpdateImageIndex()
{
    if (imageList == nullptr)
        return;
    const int lw = lineBitmap.IsOk() ? lineBitmap.GetWidth() : 0;
    // The icon is chosen by the thumb's pixel offset, so an owner that changes the value, the
    // range or a bitmap directly must call this for the icon to match.
    imageIndex = SliderImageIndex(GetThumbOffset(), lw, imageList->GetImageCount());
}

bool SliderControl::Enable(bool enable)
{
    enabled = enable;
    return enable;
}

wxSize SliderControl::MeasureIcon(wxDC* dc) const
{
    int iw = 0;
    int ih = 0;
    // With an image list, an index outside it measures 0 x 0; the label counts only when there is
    // no list.
    if (imageList != nullptr) {
        if (imageIndex >= 0 && imageIndex < imageList->GetImageCount())
            imageList->GetSize(imageIndex, iw, ih);
    } else if (dc != nullptr) {
        dc->SetFont(GetFont());
        dc->GetTextExtent(GetLabel(), &iw, &ih);
    } else {
        GetTextExtent(GetLabel(), &iw, &ih);
    }
    return wxSize(iw, ih);
}

int SliderControl::GetHitLineLeft() const
{
    const int lw = lineBitmap.IsOk() ? lineBitmap.GetWidth() : 0;
    // Only an icon on the left is measured for the mouse; a label, or an icon on the right, passes
    // width 0.
    const bool iconOnLeft = imageList != nullptr && !iconOnRight;
    const int iw = iconOnLeft ? MeasureIcon(nullptr).GetWidth() : 0;
    return SliderHitLineLeft(GetClientSize().GetWidth(), lw, iconOnLeft, iw);
}

int SliderControl::GetPaintLineX() const
{
    const int lw = lineBitmap.IsOk() ? lineBitmap.GetWidth() : 0;
    return SliderPaintLineX(GetClientSize().GetWidth(), lw, MeasureIcon(nullptr).GetWidth(), iconOnRight);
}

void SliderControl::SendScroll(wxEventType type)
{
    wxScrollEvent scroll(type, GetId(), 0, 0);
    scroll.SetEventObject(this);
    GetEventHandler()->ProcessEvent(scroll);
}

void SliderControl::MoveThumbTo(int x)
{
    if (!enabled)
        return;
    // Works on a copy, so a refused position leaves the value alone and sends nothing.
    double newValue = value;
    if (!SliderValueAt(x, GetHitLineLeft(), Travel(), minValue, maxValue, newValue))
        return;
    // Stored before the event goes out, because the handler reads the value from the control.
    value = newValue;
    // Without live tracking the owner can still follow the thumb (a time
    // shown beside it) before the one change at the end.
    SendScroll(liveTracking ? wxEVT_SCROLL_TOP : wxEVT_SCROLL_THUMBTRACK);
    UpdateImageIndex();
    Refresh();
    // Paints at once instead of waiting for the next paint event, so the thumb keeps up with the
    // pointer.
    Update();
}

void SliderControl::OnLeftDown(wxMouseEvent& event)
{
    if (!HasCapture())
        CaptureMouse();
    // Set before the first move, so that a SetValue called from the scroll handler is already
    // ignored.
    dragging = true;
    MoveThumbTo(event.GetX());
}

void SliderControl::OnMouseUp(wxMouseEvent& event)
{
    // Serves both the release and the pointer leaving. Clearing the flag afterwards keeps a leave
    // followed by a release from reporting twice.
    if (!liveTracking && dragging)
        SendScroll();
    dragging = false;
    // Leaving ends the drag but not the capture, which lasts until the button is released.
    if (event.GetEventType() == wxEVT_LEFT_UP && HasCapture())
        ReleaseMouse();
}

void SliderControl::OnMouseMove(wxMouseEvent& event)
{
    // Half the thumb's width is taken off while dragging: with a thumb 12 pixels wide, the pointer
    // at 50 asks for 44. Motion with no button down moves nothing, even if the flag is still set.
    if (dragging && event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        const int tw = thumbBitmap.IsOk() ? thumbBitmap.GetWidth() : 0;
        MoveThumbTo(event.GetX() - tw / 2);
    }
    event.Skip();
}

// wxWidgets expects a window that captures the mouse to handle this event. The drag ends as on a
// release, but there is no capture left to give back.
void SliderControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    if (!liveTracking && dragging)
        SendScroll();
    dragging = false;
}

// Handled without Skip, so the default erase does not run before painting and cause flicker.
void SliderControl::OnEraseBackground(wxEraseEvent&) {}

void SliderControl::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(backgroundBrush.IsOk() ? backgroundBrush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, w, h);

    const int lw = lineBitmap.IsOk() ? lineBitmap.GetWidth() : 0;
    const wxSize icon = MeasureIcon(&dc);
    const int lineX = SliderPaintLineX(w, lw, icon.GetWidth(), iconOnRight);
    if (lineBitmap.IsOk())
        dc.DrawBitmap(lineBitmap, lineX, (h - lineBitmap.GetHeight()) / 2 + 2, true);

    if (imageList == nullptr) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        // The label is centred across the control: 30 pixels of text in a width of 100 start at
        // 35.
        dc.DrawText(GetLabel(), (w - icon.GetWidth()) / 2, 2);
    } else if (imageIndex >= 0 && imageIndex < imageList->GetImageCount()) {
        imageList->Draw(imageIndex, dc, SliderIconX(w, lw, icon.GetWidth(), iconOnRight),
                        (h - icon.GetHeight()) / 2 + 2, wxIMAGELIST_DRAW_TRANSPARENT, false);
    }

    // Drawn last so that the thumb lies on top. It sits 2 pixels below the middle: 10 pixels high
    // in a control of 20, it starts at 7.
    if (thumbBitmap.IsOk())
        dc.DrawBitmap(thumbBitmap, lineX + GetThumbOffset(), (h - thumbBitmap.GetHeight()) / 2 + 2, true);
}

void SliderControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

}  // namespace Sonvia::UI::Controls
