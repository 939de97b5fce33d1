#pragma once

#include <string>

namespace Sonvia::UI::Controls {

// The state rules of the multi-state picture button: `count` images map
// state 0 .. count - 1 linearly onto minimum .. maximum. Every rule answers
// state 0 (or the minimum) where the range cannot be divided: fewer than two
// images, or equal range ends.

// The state after a click: the next one, the first after the last.
int ToggleNextIndex(int index, int count);
// The state a value selects (truncated toward zero, not clamped).
int ToggleIndexForValue(double value, double minimum, double maximum, int count);
// The value of a state.
double ToggleValueForIndex(int index, double minimum, double maximum, int count);

// "Space  2": the label, two spaces and the value's integer part. The
// button is measured on this form.
std::wstring ToggleCaption(const std::wstring& label, double value);
// What is drawn: with the image left of the caption (alignment 0) the value
// comes first ("2  Space"), so the number always stands next to the image.
std::wstring ToggleDrawnCaption(const std::wstring& label, double value, int imageAlignment);

struct ToggleLayout {
    int imageX = 0;
    int imageY = 0;
    int captionX = 0;
    int captionY = 0;
};

// Image (iw x ih) and caption (tw x th) as one block, 4 pixels apart, centred
// in w x h; alignment 0 puts the image left of the caption, any other value
// right of it.
ToggleLayout ComputeToggleLayout(int w, int h, int iw, int ih, int tw, int th, int imageAlignment);

}  // namespace Sonvia::UI::Controls
