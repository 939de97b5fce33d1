#pragma once

namespace Sonvia::UI::Controls {

// The now-playing line is laid out for a band this many pixels high: the
// texts are centred in it and the match picture stands at its top.
constexpr int TrackBandHeight = 47;

struct TrackRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The parts of the line in a control w wide, for texts th high and a match
// picture bw wide.
struct TrackLayout {
    TrackRect outline;  // the rounded outline around everything
    int radius = 0;     // its corner radius
    TrackRect song;     // the song text, right-aligned in it
    TrackRect echoverse;  // the Echoverse text, left-aligned in it
    int pictureX = 0;
    int pictureY = 0;
};

TrackLayout ComputeTrackLayout(int w, int th, int bw);

enum class TrackZone {
    Outside,    // above or below the band
    Song,       // left of the picture
    Button,     // over the picture
    Echoverse,  // right of the picture
};

// The zone of a point of the control (y = 0 and y >= the band height are
// outside).
TrackZone TrackZoneAt(int x, int y, int w, int bw);

}  // namespace Sonvia::UI::Controls
