/*
 * Computes the size a picture button needs and where its bitmap and text go, all from one set of
 * measurements. Text at the left, right or over shares the bitmap's vertical centre; any other
 * position stacks the two and centres them as a block.
 */
#include "PictureGeometry.h"

#include <algorithm>

namespace Sonvia::UI::Controls {
namespace {

// TextOver belongs here for its vertical placement only; the callers then centre it horizontally,
// while left and right start from the margin.
bool IsSideBySide(int position)
{
    return position == TextLeft || position == TextRight || position == TextOver;
}

// Half of a length, rounded half up and then truncated toward zero.
int RoundedHalf(int length)
{
    return static_cast<int>(length * 0.5 + 0.5);
}

}  // namespace

PictureSize PictureFitSize(const PictureContent& c)
{
    PictureSize size;
    if (c.position == TextOver) {
        size.width = std::max(c.tw, c.bw);
        size.height = std::max(c.th, c.bh);
    } else if (c.position == TextLeft || c.position == TextRight) {
        // A 32-pixel bitmap beside a 60-pixel text with margin 4 gives 32 + 60 + 3, then 8 more,
        // so 103.
        size.width = c.bw + c.tw + 3;
        size.height = std::max(c.th, c.bh);
    } else {
        size.width = std::max(c.tw, c.bw);
        size.height = c.bh + c.th + 3;
    }
    size.width += 2 * c.margin;
    // A negative margin can take the width below zero.
    if (size.width < 1)
        size.width = 0;
    if (size.height < 1)
        size.height = 0;
    return size;
}

PicturePoint PictureBitmapOrigin(const PictureContent& c)
{
    PicturePoint point;
    if (IsSideBySide(c.position)) {
        // With 5 spare pixels this gives 3, while the integer division in PictureLabelOrigin gives
        // 2.
        point.y = RoundedHalf(c.h - c.bh);
        if (c.position == TextOver) {
            point.x = (c.w - c.bw) / 2;
        } else {
            point.x = std::max(c.margin, 0);
            if (c.position == TextLeft)
                point.x += c.tw + 3;
        }
    } else {
        // Without text the gap is dropped, so a lone bitmap sits in the middle: 32 high in 40
        // starts at 4.
        const int gap = c.hasText ? 3 : 0;
        point.x = (c.w - c.bw) / 2;
        point.y = RoundedHalf(c.h - c.bh - c.th - gap);
    }
    return point;
}

PicturePoint PictureLabelOrigin(const PictureContent& c)
{
    PicturePoint point;
    if (IsSideBySide(c.position)) {
        point.y = (c.h - c.th) / 2;
        if (c.position == TextOver) {
            point.x = (c.w - c.tw) / 2;
        } else {
            point.x = std::max(c.margin, 0);
            if (c.position == TextRight)
                point.x = c.bw + point.x + 3;
        }
    } else {
        point.x = (c.w - c.tw) / 2;
        point.y = (c.h - c.bh - c.th - 3) / 2;
        if (c.position == TextBelow)
            point.y = c.bh + point.y + 3;
    }
    return point;
}

}  // namespace Sonvia::UI::Controls
