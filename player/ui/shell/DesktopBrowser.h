#pragma once

#include <wx/string.h>

#include <functional>

namespace Sonvia::UI {

// Opens an address in the user's web browser (xdg-open through the
// toolkit). Tests put a recorder in its place.
class DesktopBrowser {
public:
    using Opener = std::function<bool(const wxString& address)>;

    static bool Open(const wxString& address);
    // Null restores the system's browser.
    static void SetOpener(Opener opener);
};

}  // namespace Sonvia::UI
