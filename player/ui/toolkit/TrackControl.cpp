/*
 * Lays out and paints the now-playing line and runs its match button. The setters store cleaned
 * texts; Draw places them and records whether each had to be shortened, and OnMouse reads those
 * results to choose the tooltip. OnMouse also selects CurrentPicture, which points at one of the
 * control's own bitmaps and takes effect at the next paint.
 */
#include "TrackControl.h"

#include "UIResources.h"
#include "WindowHelpers.h"
#include "logic/TrackGeometry.h"

#include "core/CoreImp.h"
#include "LogLineText.h"
#include "manager/PlaylistManager.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(TrackControl, LabelControl)
    EVT_SIZE(TrackControl::OnSize)
    EVT_PAINT(TrackControl::OnPaint)
    EVT_MOUSE_EVENTS(TrackControl::OnMouse)
    EVT_ERASE_BACKGROUND(TrackControl::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(TrackControl::OnCaptureLost)
wxEND_EVENT_TABLE()

namespace {

wxRect ToRect(const TrackRect& r)
{
    return wxRect(r.x, r.y, r.width, r.height);
}

wxString OneLine(const wxString& text)
{
    return wxString(LogLineText(text.ToStdWstring()));
}

}  // namespace

void TrackControl::SetSongText(const wxString& text)
{
    SongText = OneLine(text);
}

void TrackControl::SetEchoverseText(const wxString& text)
{
    EchoverseText = OneLine(text);
}

TrackControl::TrackControl(wxWindow* parent, wxWindowID id) : LabelControl(parent, id, 0)
{
    const UIResources& look = UIResources::Get();
    SetBackgroundColour(look.TrackBackColour);
    SetForegroundColour(look.TrackForeColour);
    // Without a valid configured font the control keeps the one it already has.
    if (look.TrackFont.IsOk())
        SetFont(look.TrackFont);
}

void TrackControl::Draw(wxDC& dc)
{
    // With no Echoverse text the whole line stays blank, song and picture included.
    if (EchoverseText.empty())
        return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int tw = 0;
    int th = 0;
    dc.GetTextExtent(EchoverseText, &tw, &th);
    const int w = GetClientSize().GetWidth();
    // The width is taken from NormalPicture even while another picture shows, so hovering does not
    // shift the layout and OnMouse tests against the same width.
    const int bw = NormalPicture.IsOk() ? NormalPicture.GetWidth() : 0;
    const TrackLayout layout = ComputeTrackLayout(w, th, bw);

    dc.SetPen(*wxGREY_PEN);
    dc.DrawRoundedRectangle(ToRect(layout.outline), layout.radius);
    SongTextShortened = Helpers::DrawEllipsizedLabel(dc, ToRect(layout.song), SongText, wxALIGN_RIGHT);
    if (CurrentPicture->IsOk())
        dc.DrawBitmap(*CurrentPicture, layout.pictureX, layout.pictureY, true);
    EchoverseTextShortened = Helpers::DrawEllipsizedLabel(dc, ToRect(layout.echoverse), EchoverseText, wxALIGN_LEFT);
}

void TrackControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    // A fresh buffer holds nothing defined: start from the background.
    DrawBackground(dc);
    Draw(dc);
}

// Not skipped, so the handlers in the base class tables do not see the event. Draw reads the
// client size afresh at each paint.
void TrackControl::OnSize(wxSizeEvent&) {}

// OnPaint fills the background inside its buffer, so erasing on the screen first would only
// flicker.
void TrackControl::OnEraseBackground(wxEraseEvent&) {}

// wxWidgets requires a window that captures the mouse to handle this event. The button release may
// now never arrive, so the press is dropped here.
void TrackControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    Pressed = false;
    CurrentPicture = &NormalPicture;
    Refresh();
}

void TrackControl::MatchSongAndEchoverse()
{
    if (auto* playlists = CoreImp::Get().GetPlaylistManager())
        playlists->AssignCurrentSkinToCurrentEntry();
}

// OnMouse calls this for nearly every mouse event, so an unchanged tip is left alone instead of
// being set again.
void TrackControl::ShowTip(const wxString& text)
{
    if (text == GetToolTipText())
        return;
    if (text.empty())
        UnsetToolTip();
    else
        SetToolTip(text);
}

void TrackControl::ShowHand(bool hand)
{
    SetCursor(hand ? wxCursor(wxCURSOR_HAND) : *wxSTANDARD_CURSOR);
}

void TrackControl::OnMouse(wxMouseEvent& event)
{
    // The press ends before the zone is looked up, so letting go anywhere, even outside the
    // control, frees the capture. ReleaseMouse may only be called by the window that holds it,
    // hence the check.
    if (event.LeftUp()) {
        Pressed = false;
        if (HasCapture())
            ReleaseMouse();
    }
    const int w = GetClientSize().GetWidth();
    const int bw = NormalPicture.IsOk() ? NormalPicture.GetWidth() : 0;
    const bool active = PressedPicture.IsOk();
    switch (TrackZoneAt(event.GetX(), event.GetY(), w, bw)) {
    case TrackZone::Outside:
        CurrentPicture = &NormalPicture;
        ShowTip(wxString());
        ShowHand(false);
        break;
    case TrackZone::Song:
        CurrentPicture = &NormalPicture;
        ShowTip(SongTextShortened ? SongText : wxString());
        ShowHand(false);
        break;
    case TrackZone::Echoverse:
        CurrentPicture = &NormalPicture;
        ShowTip(EchoverseTextShortened ? EchoverseText : wxString());
        ShowHand(false);
        break;
    case TrackZone::Button:
        if (event.LeftDown() && active) {
            CurrentPicture = &PressedPicture;
            Pressed = true;
            // Capture keeps the events coming when the pointer leaves the control with the button
            // held, so the release is still seen.
            if (!HasCapture())
                CaptureMouse();
        } else if (event.LeftUp() && active) {
            CurrentPicture = &NormalPicture;
            MatchSongAndEchoverse();
            event.Skip();
            return;
        } else {
            // A held button that is dragged off shows the normal picture through the other zones,
            // and the pressed one again when the pointer returns.
            if (Pressed)
                CurrentPicture = &PressedPicture;
            else if (HoverPicture.IsOk())
                CurrentPicture = &HoverPicture;
            else
                CurrentPicture = &NormalPicture;
            if (active) {
                ShowHand(true);
                ShowTip(wxS("Match Song and Echoverse"));
            }
        }
        break;
    }
    Refresh();
    // Mouse events do not propagate to parent windows by themselves, so the parent is handed this
    // one explicitly.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
    event.Skip();
}

}  // namespace Sonvia::UI::Controls
