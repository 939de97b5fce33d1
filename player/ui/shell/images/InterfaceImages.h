#pragma once

#include <wx/image.h>

#include <string>

namespace Sonvia::UI::Images {

// The project's own interface images, one plain drawing per file name the
// panels look up ("play.png", "top_nav_bar.png", ...), made at build time.
// Suffixes give the variants: "_p" pressed, "_d" disabled, "_r" hover,
// "_dp" disabled and pressed.
class InterfaceImages {
public:
    // The drawing of a file name; an empty image for a name it does not know.
    static wxImage Draw(const std::wstring& name);
    // The program's logo at any size: the desktop's icon for it.
    static wxImage DrawAppIcon(int size);
    // Writes every row of the resource list into the folder as PNG files.
    // Throws Sonvia::Exception when a row has no drawing or a file cannot be
    // written.
    static void WriteAll(const std::wstring& folder);
};

}  // namespace Sonvia::UI::Images
