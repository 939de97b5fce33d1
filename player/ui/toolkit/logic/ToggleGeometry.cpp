/*
 * Spreads a toggle's images evenly over a value range, the first at the minimum and the last at
 * the maximum, and places image and caption side by side. Index and value convert through the same
 * step, the range divided by count - 1.
 */
#include "ToggleGeometry.h"

namespace Sonvia::UI::Controls {
namespace {

bool HasSteps(double minimum, double maximum, int count)
{
    // Fewer than two images or equal range ends would lead to a division by zero.
    return count >= 2 && maximum != minimum;
}

}  // namespace

int ToggleNextIndex(int index, int count)
{
    if (count <= 0)
        return 0;
    ++index;
    // Wraps after the last image: index 3 of 4 becomes 4, then 0.
    if (index >= count)
        index %= count;
    return index;
}

int ToggleIndexForValue(double value, double minimum, double maximum, int count)
{
    if (!HasSteps(minimum, maximum, count))
        return 0;
    const double step = (maximum - minimum) / (count - 1);
    // Truncates to the lower image: with 5 images over 0 to 100 the step is 25, so 60 gives 2.
    return static_cast<int>((value - minimum) / step);
}

double ToggleValueForIndex(int index, double minimum, double maximum, int count)
{
    if (count < 2)
        return minimum;
    const double step = (maximum - minimum) / (count - 1);
    return minimum + step * index;
}

std::wstring ToggleCaption(const std::wstring& label, double value)
{
    return label + L"  " + std::to_wstring(static_cast<int>(value));
}

std::wstring ToggleDrawnCaption(const std::wstring& label, double value, int imageAlignment)
{
    // The image is at the left here, so the number goes first and stays next to it.
    if (imageAlignment == 0)
        return std::to_wstring(static_cast<int>(value)) + L"  " + label;
    return ToggleCaption(label, value);
}

ToggleLayout ComputeToggleLayout(int w, int h, int iw, int ih, int tw, int th, int imageAlignment)
{
    ToggleLayout layout;
    // Centres image, 4-pixel gap and caption together: width 100, image 20 and caption 36 give
    // base 20, with the caption at 44 or, for an image at the right, the image at 60.
    const int base = (w - (tw + iw) - 4) / 2;
    layout.imageX = imageAlignment != 0 ? base + tw + 4 : base;
    layout.imageY = (h - ih) / 2;
    layout.captionX = imageAlignment == 0 ? iw + base + 4 : base;
    layout.captionY = (h - th) / 2;
    return layout;
}

}  // namespace Sonvia::UI::Controls
