/*
 * Measures, places and paints a single line of text. SetText stores it and grows the control
 * through FitToText; painting goes from OnPaint to the virtual Draw, so a derived class can
 * replace the picture. The font must be set before the text, because the size is taken from the
 * text's extent at that moment.
 */
#include "LabelControl.h"

#include "UIResources.h"
#include "WindowHelpers.h"
#include "logic/LabelGeometry.h"

#include <wx/dcbuffer.h>

#include <algorithm>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(LabelControl, wxControl)
    EVT_ERASE_BACKGROUND(LabelControl::OnEraseBackground)
    EVT_PAINT(LabelControl::OnPaint)
    EVT_LEFT_DOWN(LabelControl::OnLeftDown)
wxEND_EVENT_TABLE()

LabelControl::LabelControl() = default;

LabelControl::LabelControl(wxWindow* parent, wxWindowID id, long style)
{
    Create(parent, id, style);
}

bool LabelControl::Create(wxWindow* parent, wxWindowID id, long style)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, style | wxBORDER_NONE))
        return false;
    // The colours need an existing window, so they are set only once creation has succeeded.
    Init();
    return true;
}

void LabelControl::Init()
{
    const UIResources& look = UIResources::Get();
    SetBackgroundColour(look.BackColour);
    SetForegroundColour(look.ForeColour);
}

void LabelControl::SetText(const wxString& text)
{
    Text = text;
    FitToText();
}

void LabelControl::FitToText()
{
    int tw = 0;
    int th = 0;
    GetTextExtent(Text, &tw, &th);
    const wxSize minimum = GetMinSize();
    // With a minimum of 80 x 20, a text of 120 x 16 gives 120 x 20. That becomes the next minimum,
    // so a shorter text later leaves the size alone; an unset minimum of -1 yields to the text.
    const wxSize size(std::max(minimum.GetWidth(), tw), std::max(minimum.GetHeight(), th));
    SetSize(size);
    SetMinSize(size);
}

void LabelControl::DrawBackground(wxDC& dc)
{
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(BackgroundBrush.IsOk() ? BackgroundBrush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
}

void LabelControl::Draw(wxDC& dc)
{
    DrawBackground(dc);
    if (Text.empty())
        return;
    dc.SetFont(GetFont());
    int tw = 0;
    int th = 0;
    // Measured after SetFont, so that the origin is worked out from the font the text is drawn in.
    dc.GetTextExtent(Text, &tw, &th);
    const wxSize size = GetClientSize();
    const TextOrigin origin =
        LabelTextOrigin(size.GetWidth(), size.GetHeight(), tw, th, VerticalAlignment, HorizontalAlignment);
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    Helpers::DrawEllipsizedLabel(dc, wxRect(origin.x, origin.y, size.GetWidth(), size.GetHeight()), Text, 0);
}

void LabelControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

void LabelControl::OnEraseBackground(wxEraseEvent&) {}

void LabelControl::OnLeftDown(wxMouseEvent& event)
{
    // The parent gets the same event object, with the position still in this control's
    // coordinates.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
    // Skipping after the parent's turn lets the default handling go on, whatever the parent did
    // with the event.
    event.Skip();
}

}  // namespace Sonvia::UI::Controls
