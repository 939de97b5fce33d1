#pragma once

#include "LabelControl.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <vector>

namespace Sonvia::UI::Controls {

// A busy indicator: a label that shows a looping sequence of equal-sized
// frames, centred, one per timer tick, while it runs; stopped it shows only
// its background. Add the frames before Start.
class AnimateControl : public LabelControl {
public:
    AnimateControl(wxWindow* parent, wxWindowID id);
    ~AnimateControl() override;

    // The first frame sets the size every later frame must have (and the
    // control's minimum size); a frame of another size is refused (false).
    bool AddFrame(const wxImage& image);
    // Back to the first frame; starts the timer unless it runs.
    void Start();
    // Stops the timer and repaints: only the background shows.
    void Stop();

    bool IsRunning() const { return Timer.IsRunning(); }
    int GetCurrentFrame() const { return CurrentFrame; }
    int GetFrameCount() const { return FrameCount; }
    int GetInterval() const { return Interval; }
    wxTimer& GetTimer() { return Timer; }

    void Draw(wxDC& dc) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);

    std::vector<wxBitmap> Frames;
    wxTimer Timer;
    int CurrentFrame = 0;
    int FrameCount = 0;
    int Interval = 100;
    int FrameWidth = 0;
    int FrameHeight = 0;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
