/*
 * Plays the frames collected by AddFrame as a loop driven by a timer. Each tick, OnTimer asks for
 * a repaint and moves CurrentFrame on; the paint arrives through OnPaint at Draw, which reads
 * CurrentFrame and whether the timer runs.
 */
#include "AnimateControl.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(AnimateControl, LabelControl)
    EVT_PAINT(AnimateControl::OnPaint)
    EVT_TIMER(wxID_ANY, AnimateControl::OnTimer)
wxEND_EVENT_TABLE()

AnimateControl::AnimateControl(wxWindow* parent, wxWindowID id) : LabelControl(parent, id, 0)
{
    Timer.SetOwner(this);
}

AnimateControl::~AnimateControl()
{
    Timer.Stop();
}

bool AnimateControl::AddFrame(const wxImage& image)
{
    if (FrameCount == 0) {
        FrameWidth = image.GetWidth();
        FrameHeight = image.GetHeight();
        SetMinSize(wxSize(FrameWidth, FrameHeight));
    } else if (image.GetWidth() != FrameWidth || image.GetHeight() != FrameHeight) {
        return false;
    }
    Frames.emplace_back(image);
    ++FrameCount;
    return true;
}

void AnimateControl::Start()
{
    CurrentFrame = 0;
    if (!Timer.IsRunning())
        Timer.Start(Interval, wxTIMER_CONTINUOUS);
}

void AnimateControl::Stop()
{
    // Draw decides by the timer's state whether to show a frame, so the queued paint must find it
    // stopped.
    Timer.Stop();
    Refresh();
}

void AnimateControl::Draw(wxDC& dc)
{
    DrawBackground(dc);
    if (!Timer.IsRunning() || CurrentFrame < 0 || CurrentFrame >= static_cast<int>(Frames.size()))
        return;
    const wxBitmap& frame = Frames[CurrentFrame];
    if (!frame.IsOk())
        return;
    const wxSize size = GetClientSize();
    // A 16-pixel frame in a 100-pixel wide client area starts at x = 42.
    dc.DrawBitmap(frame, (size.GetWidth() - FrameWidth) / 2, (size.GetHeight() - FrameHeight) / 2, true);
}

void AnimateControl::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

void AnimateControl::OnTimer(wxTimerEvent&)
{
    Refresh();
    // Refresh only queues a paint, so that paint already sees the index set here. Three frames run
    // 0, 1, 2, 0; with none the index stays 0 and Draw stops at its range check.
    if (CurrentFrame < FrameCount - 1)
        ++CurrentFrame;
    else
        CurrentFrame = 0;
}

}  // namespace Sonvia::UI::Controls
