/*
 * Turns alignment words and measured sizes into the point where a label's text starts.
 */
#include "LabelGeometry.h"

#include <algorithm>

namespace Sonvia::UI::Controls {

TextOrigin LabelTextOrigin(int w, int h, int tw, int th, int verticalAlignment, int horizontalAlignment)
{
    TextOrigin origin;
    if (verticalAlignment == 0x900)
        origin.y = (h - th) / 2;
    else if (verticalAlignment == 0x400)
        origin.y = h - th;
    if (horizontalAlignment == 0x900)
        origin.x = (w - tw) / 2;
    else if (horizontalAlignment == 0x200)
        origin.x = w - tw;
    // An 80-pixel text centred in 50 pixels would start at -15; starting at 0 keeps its beginning
    // visible.
    origin.x = std::max(origin.x, 0);
    origin.y = std::max(origin.y, 0);
    return origin;
}

}  // namespace Sonvia::UI::Controls
