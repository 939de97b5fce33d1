/*
 * Looks at an X display from outside the program under test: it lists titled windows and takes
 * pictures of the screen. Each X11Screen holds its own connection, opened in the constructor and
 * closed in the destructor; when opening failed, the list and the picture come back empty. Listing
 * walks the window tree under a temporary error handler, because windows can vanish between two
 * requests. Saving builds on Capture, encodes the picture as PNG and puts it in place by a rename.
 */
#include "X11Screen.h"

#include "ResourceFile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Sonvia::Testing {
namespace {

::Display* Of(void* display)
{
    // The pointer must be one that XOpenDisplay returned, since the cast checks nothing.
    return static_cast<::Display*>(display);
}

// The program's windows come and go while they are listed (a splash screen
// closes, a menu unmaps): a request about one that has just gone fails with
// BadWindow, which Xlib's own handler answers by ending this process. While
// windows are listed such an error only means "skip it"; any other goes on
// to the handler that was there before.
XErrorHandler gPreviousHandler = nullptr;

// Xlib ignores the returned number; returning at all is what keeps the process alive. The failed
// request then reports failure to its caller.
int IgnoreVanishedWindows(::Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

// Swaps the error handler for the length of a scope. Xlib has one handler for the whole process
// and the old one is kept in a single global, so two of these must not overlap: the second would
// save IgnoreVanishedWindows as its own predecessor, which would then call itself.
class VanishedWindowsIgnored {
public:
    explicit VanishedWindowsIgnored(::Display* display) : mDisplay(display)
    {
        // Errors of earlier requests are delivered first, so they still reach the old handler.
        XSync(mDisplay, False);
        gPreviousHandler = XSetErrorHandler(&IgnoreVanishedWindows);
    }
    ~VanishedWindowsIgnored()
    {
        // Errors of requests still on their way arrive before the old handler is back.
        XSync(mDisplay, False);
        XSetErrorHandler(gPreviousHandler);
        gPreviousHandler = nullptr;
    }
    VanishedWindowsIgnored(const VanishedWindowsIgnored&) = delete;
    VanishedWindowsIgnored& operator=(const VanishedWindowsIgnored&) = delete;

private:
    ::Display* mDisplay;
};

std::string TitleOf(::Display* display, ::Window window)
{
    // True asks for the atom only if it already exists. None means that no client has used the
    // name, so no window can carry the property.
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (netName != None && utf8 != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length counts units of 32 bits, so 1024 reads at most 4096 bytes of the title.
        if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            std::string title(reinterpret_cast<char*>(data), count);
            XFree(data);
            // An empty title here still leaves the older WM_NAME property below to be tried.
            if (!title.empty())
                return title;
        }
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        std::string title = name;
        XFree(name);
        return title;
    }
    return std::string();
}

// Adds the visible titled windows below `window`. A titled window is taken and not searched
// further; an untitled one, such as a window manager's frame, is searched while `depth` lasts.
// Starting with 2 covers three levels: the root's children, their children and one level more.
void Collect(::Display* display, ::Window window, int depth, std::vector<X11Screen::Window>& found)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // IsViewable also demands that every ancestor is mapped. A window that vanished since the
        // query fails the first test and is skipped.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        const std::string title = TitleOf(display, children[i]);
        if (!title.empty()) {
            int x = 0;
            int y = 0;
            ::Window ignored = 0;
            // The attributes give a position relative to the parent, so the window's own corner
            // (0, 0) is translated to the root to get its place on the screen.
            if (XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &ignored))
                found.push_back({title, x, y, attributes.width, attributes.height});
        } else if (depth > 0) {
            Collect(display, children[i], depth - 1, found);
        }
    }
    // Xlib allocated the list; it is null for a window without children.
    if (children != nullptr)
        XFree(children);
}

// Counts the zero bits below a colour mask: 0xff0000 gives 16, 0xff gives 0. An empty mask gives 0
// instead of looping forever.
int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

X11Screen::X11Screen(const std::string& display)
{
    // A null name makes Xlib take the display from the DISPLAY variable. The result is null when
    // the server cannot be reached.
    mDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
}

X11Screen::~X11Screen()
{
    if (mDisplay != nullptr)
        XCloseDisplay(Of(mDisplay));
}

std::vector<X11Screen::Window> X11Screen::TopLevelWindows()
{
    std::vector<Window> found;
    if (mDisplay == nullptr)
        return found;
    ::Display* display = Of(mDisplay);
    // Has to live until the walk is over, so it is a named local and not a temporary.
    VanishedWindowsIgnored guard(display);
    Collect(display, DefaultRootWindow(display), 2, found);
    return found;
}

wxImage X11Screen::Capture(int x, int y, int width, int height)
{
    if (mDisplay == nullptr)
        return wxImage();
    ::Display* display = Of(mDisplay);
    const int screen = DefaultScreen(display);
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);
    // A width or height of zero or less asks for the whole screen, and x and y are then ignored.
    if (width <= 0 || height <= 0) {
        x = 0;
        y = 0;
        width = screenWidth;
        height = screenHeight;
    }
    // Only what lies on the screen can be read.
    const int left = std::clamp(x, 0, screenWidth);
    const int top = std::clamp(y, 0, screenHeight);
    // On a screen 1600 wide, x = 1500 and width = 200 leave a width of 100. XGetImage fails with
    // BadMatch for an area reaching past the screen.
    width = std::min(width, screenWidth - left);
    height = std::min(height, screenHeight - top);
    // An area that starts at or beyond the right or bottom edge has nothing left to read.
    if (width <= 0 || height <= 0)
        return wxImage();
    XSync(display, False);
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return wxImage();
    wxImage image(width, height);
    // The server tells where each colour lies in a pixel, so the order of the channels is not
    // assumed. The cast below keeps eight bits of a channel.
    const int redShift = Shift(pixels->red_mask);
    const int greenShift = Shift(pixels->green_mask);
    const int blueShift = Shift(pixels->blue_mask);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(pixels, column, row);
            // With the masks 0xff0000, 0xff00 and 0xff, the value 0x336699 gives red 0x33, green
            // 0x66 and blue 0x99.
            image.SetRGB(column, row, static_cast<unsigned char>((value & pixels->red_mask) >> redShift),
                         static_cast<unsigned char>((value & pixels->green_mask) >> greenShift),
                         static_cast<unsigned char>((value & pixels->blue_mask) >> blueShift));
        }
    }
    // Frees the pixel data together with the structure.
    XDestroyImage(pixels);
    return image;
}

bool X11Screen::SaveCapture(const std::string& path, int x, int y, int width, int height)
{
    const wxImage image = Capture(x, y, width, height);
    if (!image.IsOk())
        return false;
    const std::vector<unsigned char> png = UI::ResourceFile::EncodePng(image);
    if (png.empty())
        return false;
    std::error_code ignored;
    // An error here is passed over because a missing folder shows when the file cannot be opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Written aside and renamed, so a reader never sees half a picture.
    const std::string partial = path + ".part";
    {
        // The inner scope closes the file, so its last bytes are written out before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out)
            return false;
    }
    // The partial file lies in the same folder, so the rename stays on one file system and
    // replaces an older picture in one step. It also resets the error code, so the result speaks
    // for the rename alone.
    std::filesystem::rename(partial, path, ignored);
    return !ignored;
}

}  // namespace Sonvia::Testing
