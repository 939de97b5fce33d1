/*
 * Rescales images of another size before adding them, since the base list works with one fixed
 * size; an invalid image is refused with -1.
 */
#include "ImageListControl.h"

#include <wx/bitmap.h>

namespace Sonvia::UI::Controls {

ImageListControl::ImageListControl(int width, int height, bool mask, int initialCount)
    : wxImageList(width, height, mask, initialCount), mWidth(width), mHeight(height)
{
}

int ImageListControl::Add(wxImage& image)
{
    if (!image.IsOk())
        return -1;
    if (image.GetWidth() != mWidth || image.GetHeight() != mHeight)
        image.Rescale(mWidth, mHeight, wxIMAGE_QUALITY_HIGH);
    return wxImageList::Add(wxBitmap(image));
}

}  // namespace Sonvia::UI::Controls
