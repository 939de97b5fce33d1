/*
 * Shows one picture out of an image list with an optional caption, and steps to the next on a left
 * release. The picture's index is the state: SetValue turns a number into an index, and GetValue
 * and the caption work a number back out of it. The range and the images must therefore be in
 * place before SetValue.
 */
#include "PictureToggleControl.h"

#include "UIResources.h"
#include "logic/ToggleGeometry.h"

#include <wx/dcbuffer.h>
#include <wx/imaglist.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(PictureToggleControl, wxControl)
    EVT_PAINT(PictureToggleControl::OnPaint)
    EVT_MOUSE_EVENTS(PictureToggleControl::OnMouse)
    EVT_ERASE_BACKGROUND(PictureToggleControl::OnEraseBackground)
wxEND_EVENT_TABLE()

PictureToggleControl::PictureToggleControl(wxWindow* parent, wxWindowID id)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    const UIResources& look = UIResources::Get();
    SetBackgroundColour(look.BackColour);
    SetForegroundColour(look.ForeColour);
}

PictureToggleControl::~PictureToggleControl() = default;

// Takes the list over and frees the one held before. The index is kept, and ImageSize and Draw
// check it against the new count.
void PictureToggleControl::SetImageList(wxImageList* images)
{
    Images.reset(images);
}

// The index stays where it is, so GetValue then works out the same picture's value from the new
// bounds.
void PictureToggleControl::SetRange(double minimum, double maximum)
{
    Minimum = minimum;
    Maximum = maximum;
}

int PictureToggleControl::ImageCount() const
{
    return Images ? Images->GetImageCount() : 0;
}

wxSize PictureToggleControl::ImageSize() const
{
    int iw = 0;
    int ih = 0;
    if (Index >= 0 && Index < ImageCount())
        Images->GetSize(Index, iw, ih);
    return wxSize(iw, ih);
}

double PictureToggleControl::GetValue() const
{
    return ToggleValueForIndex(Index, Minimum, Maximum, ImageCount());
}

wxString PictureToggleControl::GetCaption() const
{
    return wxString(ToggleCaption(Label.ToStdWstring(), GetValue()));
}

void PictureToggleControl::SetValue(double value)
{
    const int count = ImageCount();
    // With fewer than two images the index stays as it is. It is set before measuring because the
    // caption is built from the value: a 24 pixel image and a 50 pixel caption need 24 + 50 + 12 =
    // 86 pixels.
    if (count >= 2)
        Index = ToggleIndexForValue(value, Minimum, Maximum, count);
    const wxSize image = ImageSize();
    int tw = 0;
    int th = 0;
    GetTextExtent(GetCaption(), &tw, &th);
    SetMinSize(wxSize(image.GetWidth() + tw + 12, image.GetHeight()));
}

void PictureToggleControl::Draw(wxDC& dc)
{
    if (ImageCount() == 0)
        return;
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(Brush.IsOk() ? Brush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());

    const wxSize image = ImageSize();
    int tw = 0;
    int th = 0;
    dc.SetFont(GetFont());
    // An empty label leaves the caption's size at zero, so the layout has only the picture to
    // place.
    if (!Label.empty())
        dc.GetTextExtent(GetCaption(), &tw, &th);
    const ToggleLayout layout = ComputeToggleLayout(size.GetWidth(), size.GetHeight(), image.GetWidth(),
                                                    image.GetHeight(), tw, th, ImageAlignment);
    if (Index >= 0 && Index < ImageCount())
        Images->Draw(Index, dc, layout.imageX, layout.imageY, wxIMAGELIST_DRAW_TRANSPARENT, false);
    if (!Label.empty()) {
        dc.SetTextForeground(GetForegroundColour());
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(ToggleDrawnCaption(Label.ToStdWstring(), GetValue(), ImageAlignment), layout.captionX,
                    layout.captionY);
    }
}

void PictureToggleControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    if (ImageCount() == 0) {
        // Nothing is drawn without images; the buffer still needs a defined
        // content before it reaches the screen.
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    Draw(dc);
}

void PictureToggleControl::OnEraseBackground(wxEraseEvent&) {}

void PictureToggleControl::OnMouse(wxMouseEvent& event)
{
    if (event.GetEventType() != wxEVT_LEFT_UP)
        return;
    // The index moves and Update paints it before the parent hears of the release, so a handler
    // there reads the new value and cannot delay the picture. A double click brings two releases
    // and so two steps.
    if (Images)
        Index = ToggleNextIndex(Index, ImageCount());
    Refresh();
    Update();
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
}

}  // namespace Sonvia::UI::Controls
