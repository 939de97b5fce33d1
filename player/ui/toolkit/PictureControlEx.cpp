/*
 * Draws a button out of a background, a bitmap and a text, and keeps the state that decides how
 * they look. OnMouse updates the pressed, hover and colour members and asks for a repaint; Draw
 * only reads them. FitToContent describes the content to the geometry functions in the same
 * structure as DrawBitmap and DrawLabel, so a new measure has to be filled in at all three places.
 * ButtonDown is shared by these buttons and lets one entered with the mouse button held show as
 * pressed.
 */
#include "PictureControlEx.h"

#include "ParentEvents.h"
#include "UIResources.h"
#include "WindowHelpers.h"
#include "logic/PictureGeometry.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(PictureControlEx, wxControl)
    EVT_MOUSE_EVENTS(PictureControlEx::OnMouse)
    EVT_ERASE_BACKGROUND(PictureControlEx::OnEraseBackground)
    EVT_PAINT(PictureControlEx::OnPaint)
    EVT_MOUSE_CAPTURE_CHANGED(PictureControlEx::OnMouseCaptureChanged)
wxEND_EVENT_TABLE()

bool PictureControlEx::ButtonDown = false;
const wxColour PictureControlEx::SelectedOutline(48, 65, 180);

PictureControlEx::PictureControlEx(wxWindow* parent, wxWindowID id, int textPosition) : TextPosition(textPosition)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    const UIResources& look = UIResources::Get();
    if (look.ToolFont.IsOk())
        wxControl::SetFont(look.ToolFont);
    wxControl::SetForegroundColour(look.ForeColour);
    // On the interface's own background until the owner says otherwise.
    wxControl::SetBackgroundColour(look.BackColour);
    HoverColour = wxTheColourDatabase->Find("LIGHT BLUE");
    // Copied after the base colours are set, since the getters would still return the defaults any
    // earlier.
    TextColour = GetForegroundColour();
    CurrentBackColour = GetBackgroundColour();
    SelectedColour = wxColour(155, 206, 239);
}

void PictureControlEx::SetLabel(const wxString& text)
{
    Text = text;
    wxControl::SetLabel(text);
    FitToContent();
}

bool PictureControlEx::SetBackgroundColour(const wxColour& colour)
{
    wxControl::SetBackgroundColour(colour);
    CurrentBackColour = colour;
    return true;
}

bool PictureControlEx::SetForegroundColour(const wxColour& colour)
{
    wxControl::SetForegroundColour(colour);
    TextColour = colour;
    return true;
}

void PictureControlEx::SetBitmap(const wxBitmap& bitmap)
{
    NormalBitmap = bitmap;
    FitToContent();
    Refresh();
}

// Does not refit: the control's size comes from the normal bitmap, so a disabled, selected,
// pressed or hover picture of another size leaves it unchanged.
void PictureControlEx::SetDisabledBitmap(const wxBitmap& bitmap)
{
    DisabledBitmap = bitmap;
    Refresh();
}

void PictureControlEx::SetSelectedBitmap(const wxBitmap& bitmap)
{
    SelectedBitmap = bitmap;
    Refresh();
}

void PictureControlEx::SetPressedBitmap(const wxBitmap& bitmap)
{
    PressedBitmap = bitmap;
    Refresh();
}

void PictureControlEx::SetHoverBitmap(const wxBitmap& bitmap)
{
    HoverBitmap = bitmap;
    Refresh();
}

void PictureControlEx::SetTextPosition(int position)
{
    TextPosition = position;
    FitToContent();
}

void PictureControlEx::SetMargin(int margin)
{
    Margin = margin;
    FitToContent();
}

void PictureControlEx::SetSelected(bool selected)
{
    Selected = selected;
    CurrentBackColour = selected ? SelectedColour : GetBackgroundColour();
    Refresh();
}

void PictureControlEx::FitToContent()
{
    if (!AutoSize)
        return;
    PictureContent content;
    content.position = TextPosition;
    content.margin = Margin;
    if (NormalBitmap.IsOk()) {
        content.bw = NormalBitmap.GetWidth();
        content.bh = NormalBitmap.GetHeight();
    }
    if (!Text.empty())
        GetTextExtent(Text, &content.tw, &content.th);
    const PictureSize fit = PictureFitSize(content);
    const wxSize size(fit.width, fit.height);
    // The minimum size is stored because DoGetBestSize returns it; dropping the cached best size
    // afterwards makes the next layout ask for the new one.
    SetMinSize(size);
    SetSize(size);
    InvalidateBestSize();
}

wxSize PictureControlEx::DoGetBestSize() const
{
    return GetMinSize().IsFullySpecified() ? GetMinSize() : wxControl::DoGetBestSize();
}

// Selection outranks hovering, so a selected button keeps its colour as the pointer crosses it.
// Without a valid hover background, entering leaves the plain colour.
void PictureControlEx::ApplyBackgroundRule(bool entered)
{
    if (Selected)
        CurrentBackColour = SelectedColour;
    else if (entered && HoverBackColour.IsOk())
        CurrentBackColour = HoverBackColour;
    else
        CurrentBackColour = GetBackgroundColour();
}

void PictureControlEx::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        Hover = true;
        ButtonDown = true;
        Pressed = true;
        Refresh();
        HandToParent(this, event);
    } else if (type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK) {
        // The second press of a double click arrives as its own event type, not as a left down,
        // and is treated like a release, so it clicks at once.
        ButtonDown = false;
        Pressed = false;
        // Leaving clears Hover, so a release that arrives after the pointer has gone is neither
        // handed on nor turned into a click.
        if (Hover && !HandToParent(this, event))
            SendButtonClick(this);
        event.Skip();
        Refresh();
    } else if (type == wxEVT_ENTER_WINDOW) {
        TextColour = HoverColour;
        Hover = true;
        // Pressing one button and sliding to a second shows the second as pressed, and a release
        // there clicks the second.
        Pressed = ButtonDown;
        ApplyBackgroundRule(true);
        Refresh();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        TextColour = GetForegroundColour();
        Hover = false;
        Pressed = false;
        ApplyBackgroundRule(false);
        Refresh();
    }
}

void PictureControlEx::OnMouseCaptureChanged(wxMouseCaptureChangedEvent&) {}

void PictureControlEx::OnEraseBackground(wxEraseEvent&) {}

void PictureControlEx::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

void PictureControlEx::Draw(wxDC& dc)
{
    DrawBackground(dc);
    if (NormalBitmap.IsOk())
        DrawBitmap(dc);
    if (!Text.empty())
        DrawLabel(dc);
}

// The outline follows the state even when a brush is set, because the brush replaces only the
// fill. Hovering is recognised by the current colour equalling the hover background, so without a
// valid one an unselected button has no outline.
void PictureControlEx::DrawBackground(wxDC& dc)
{
    const wxSize size = GetClientSize();
    if (Selected)
        dc.SetPen(wxPen(SelectedOutline, 1));
    else if (HoverBackColour.IsOk() && CurrentBackColour == HoverBackColour)
        dc.SetPen(wxPen(SelectedColour, 1));
    else
        dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(Brush.IsOk() ? Brush : wxBrush(CurrentBackColour));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
}

void PictureControlEx::DrawBitmap(wxDC& dc)
{
    PictureContent content;
    content.position = TextPosition;
    content.margin = Margin;
    const wxSize size = GetClientSize();
    content.w = size.GetWidth();
    content.h = size.GetHeight();
    content.bw = NormalBitmap.GetWidth();
    content.bh = NormalBitmap.GetHeight();
    if (!Text.empty()) {
        dc.SetFont(GetFont());
        dc.GetTextExtent(Text, &content.tw, &content.th);
        content.hasText = true;
    }
    const PicturePoint at = PictureBitmapOrigin(content);

    // The first matching state wins: a selected button held down without a pressed bitmap gets the
    // hover bitmap if there is one, then the selected one, then the normal one. A disabled button
    // without a disabled bitmap gets no picture at all and does not fall back to the normal one.
    const wxBitmap* chosen = nullptr;
    if (!IsEnabled()) {
        chosen = DisabledBitmap.IsOk() ? &DisabledBitmap : nullptr;
    } else if (Pressed && PressedBitmap.IsOk()) {
        chosen = &PressedBitmap;
    } else if (Hover && HoverBitmap.IsOk()) {
        chosen = &HoverBitmap;
    } else if (Selected && SelectedBitmap.IsOk()) {
        chosen = &SelectedBitmap;
    } else {
        chosen = &NormalBitmap;
    }
    if (chosen != nullptr)
        dc.DrawBitmap(*chosen, at.x, at.y, true);
}

void PictureControlEx::DrawLabel(wxDC& dc)
{
    PictureContent content;
    content.position = TextPosition;
    content.margin = Margin;
    const wxSize size = GetClientSize();
    content.w = size.GetWidth();
    content.h = size.GetHeight();
    if (NormalBitmap.IsOk()) {
        content.bw = NormalBitmap.GetWidth();
        content.bh = NormalBitmap.GetHeight();
    }
    dc.SetFont(GetFont());
    dc.GetTextExtent(Text, &content.tw, &content.th);
    content.hasText = true;
    const PicturePoint at = PictureLabelOrigin(content);
    dc.SetTextForeground(TextColour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // A control that keeps its size shortens the text instead: 120 pixels of width with a 32 pixel
    // bitmap leave 120 - 32 - 3 = 85 for it.
    if (AutoSize)
        dc.DrawText(Text, at.x, at.y);
    else
        Helpers::DrawEllipsizedLabel(dc, wxRect(at.x, at.y, content.w - content.bw - 3, content.th), Text, 0);
}

}  // namespace Sonvia::UI::Controls
