#pragma once

#include <string>

namespace Sonvia::UI::Controls {

// The stage size a Flash movie file declares in its header: the frame
// rectangle after the 8-byte signature, version and length, read directly
// ("F...") or through zlib ("C..."). Only the first signature byte is looked at.
class SwfStageSize {
public:
    // Width and height in pixels; 0 and 0 for a file that cannot be read, is
    // too short, is no movie, or declares a rectangle whose fields do not fit
    // in its first 10 bytes.
    static void Read(const std::string& path, int& width, int& height);
    // The same from the 10 bytes that begin the rectangle.
    static void FromRectangle(const unsigned char* bytes, int& width, int& height);
};

}  // namespace Sonvia::UI::Controls
