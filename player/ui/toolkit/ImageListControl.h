#pragma once

#include "api/IComponent.h"

#include <wx/image.h>
#include <wx/imaglist.h>

namespace Sonvia::UI::Controls {

// An image list that brings every image it is given to its own size.
class ImageListControl : public wxImageList, public API::IComponent {
public:
    ImageListControl(int width, int height, bool mask = true, int initialCount = 1);

    // Scales the caller's image itself to the list's size when it differs,
    // then adds it as a bitmap; the new index.
    int Add(wxImage& image);
    using wxImageList::Add;

    int GetImageWidth() const { return mWidth; }
    int GetImageHeight() const { return mHeight; }

    void Initialize() override {}
    void Close() override {}
    SONVIA_RESERVED_SLOTS

private:
    int mWidth;
    int mHeight;
};

}  // namespace Sonvia::UI::Controls
