#pragma once

#include <wx/image.h>

#include <string>
#include <vector>

namespace Sonvia::Testing {

// What a test sees of an X display from outside the program: its top-level
// windows with their titles and places, and its pixels.
class X11Screen {
public:
    struct Window {
        std::string title;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // The display named like DISPLAY (":N"); empty for $DISPLAY.
    explicit X11Screen(const std::string& display = std::string());
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    bool IsOpen() const { return mDisplay != nullptr; }
    // The mapped top-level windows (searching two levels below the root, in
    // case a window manager has framed them).
    std::vector<Window> TopLevelWindows();
    // The pixels of a rectangle of the screen (the whole screen when width
    // or height is 0); an empty image when they cannot be read.
    wxImage Capture(int x = 0, int y = 0, int width = 0, int height = 0);
    // Captures and writes a PNG file (its folder is made); true when written.
    bool SaveCapture(const std::string& path, int x = 0, int y = 0, int width = 0, int height = 0);

private:
    void* mDisplay = nullptr;
};

}  // namespace Sonvia::Testing
