#pragma once

class wxWindow;

namespace Sonvia::UI::Panels {

// A page's request to import an image into the scene: the user picks a
// picture or movie file ("Choose an Image") and it is copied into the
// visual folder, whose preview then shows it in the scene.
class ImageImport {
public:
    // The marker a page's address carries to ask for it.
    static constexpr const wchar_t* Marker = L"/sonvia/media#import";

    // False when the user cancelled.
    static bool Run(wxWindow* parent);
};

}  // namespace Sonvia::UI::Panels
