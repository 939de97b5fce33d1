/*
 * Computes where the parts of the line stand and which part a point hits, both around the same
 * centred picture width.
 */
#include "TrackGeometry.h"

namespace Sonvia::UI::Controls {

TrackLayout ComputeTrackLayout(int w, int th, int bw)
{
    TrackLayout layout;
    const int top = (TrackBandHeight - th) / 2;
    layout.radius = (th + 8) / 2;
    layout.outline = {0, top - 4, w, th + 8};
    const int half = (w - bw) / 2;
    layout.song = {layout.radius, top, half - 2 * layout.radius, th};
    layout.pictureX = half - 1;
    layout.pictureY = 0;
    layout.echoverse = {layout.radius + half - 1 + bw, top, layout.song.width, th};
    return layout;
}

TrackZone TrackZoneAt(int x, int y, int w, int bw)
{
    if (y <= 0 || y > TrackBandHeight - 1)
        return TrackZone::Outside;
    // With w = 300 and bw = 40 the button covers x = 131 to 169; 130 and 170 already belong to the
    // texts.
    if (x <= (w - bw) / 2)
        return TrackZone::Song;
    if (x >= (w + bw) / 2)
        return TrackZone::Echoverse;
    return TrackZone::Button;
}

}  // namespace Sonvia::UI::Controls
