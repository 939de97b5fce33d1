/*
 * Maps slider values to pixels and back. SliderThumbOffset and SliderValueAt are inverse to each
 * other, apart from rounding, when given the same travel and range; the offset also selects the
 * icon.
 */
#include "SliderGeometry.h"

namespace Sonvia::UI::Controls {

int SliderTravel(int lineWidth, int thumbWidth)
{
    return lineWidth - thumbWidth;
}

int SliderThumbOffset(double value, double minimum, double maximum, int travel)
{
    if (maximum == minimum)
        return 0;
    // Value 25 in 0 to 100 with travel 180 gives 45. The value is not clamped, so one outside the
    // range lands off the line.
    return static_cast<int>((value - minimum) * travel / (maximum - minimum));
}

int SliderImageIndex(int thumbOffset, int lineWidth, int count)
{
    if (count <= 0)
        return 0;
    // A line of 200 pixels with 4 icons has bands of 50, so offset 120 shows icon 2.
    const int band = lineWidth / count;
    if (band <= 0)
        return 0;
    return thumbOffset / band;
}

int SliderHitLineLeft(int clientWidth, int lineWidth, bool iconOnLeft, int iw)
{
    if (iconOnLeft)
        return iw + (clientWidth - (lineWidth + iw) - 4) / 2 + 4;
    return (clientWidth - lineWidth) / 2;
}

int SliderPaintLineX(int clientWidth, int lineWidth, int iw, bool iconOnRight)
{
    const int base = (clientWidth - (lineWidth + iw) - 4) / 2;
    return iconOnRight ? base : iw + base + 4;
}

int SliderIconX(int clientWidth, int lineWidth, int iw, bool iconOnRight)
{
    if (iconOnRight)
        return clientWidth - iw - 4;
    return (clientWidth - (lineWidth + iw) - 4) / 2;
}

bool SliderValueAt(int x, int lineLeft, int travel, double minimum, double maximum, double& value)
{
    if (travel <= 0 || x < lineLeft || x > lineLeft + travel)
        return false;
    // With the line at 62 and travel 180, x 152 is halfway and gives 50 in a range of 0 to 100.
    value = minimum + (x - lineLeft) * (maximum - minimum) / travel;
    return true;
}

}  // namespace Sonvia::UI::Controls
