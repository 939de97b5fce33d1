#pragma once

namespace Sonvia::UI::Controls {

// The slider's arithmetic. The line is lineWidth wide, the thumb thumbWidth;
// the thumb's left edge travels lineWidth - thumbWidth pixels. Every rule
// that would divide by nothing (equal range ends, no travel, no icons, more
// icons than line pixels) answers 0 or refuses instead.

int SliderTravel(int lineWidth, int thumbWidth);
// The thumb's distance from the line's left end for a value.
int SliderThumbOffset(double value, double minimum, double maximum, int travel);
// The icon shown for a thumb offset, out of `count` icons spread over the line.
int SliderImageIndex(int thumbOffset, int lineWidth, int count);

// The line's left end as the mouse sees it (hit testing): centred, or right
// of a left-hand icon iw wide.
int SliderHitLineLeft(int clientWidth, int lineWidth, bool iconOnLeft, int iw);
// The line's left end as it is painted: beside an icon (or label) iw wide,
// which is at the right when iconOnRight. With nothing beside it this is
// two pixels right of the hit-test position (kept: the thumb is drawn where
// it always was).
int SliderPaintLineX(int clientWidth, int lineWidth, int iw, bool iconOnRight);
// Where the icon is painted.
int SliderIconX(int clientWidth, int lineWidth, int iw, bool iconOnRight);

// The value at mouse x when x lies on the line (ends included); false, and
// value untouched, anywhere else or when the line has no travel.
bool SliderValueAt(int x, int lineLeft, int travel, double minimum, double maximum, double& value);

}  // namespace Sonvia::UI::Controls
