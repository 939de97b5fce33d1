#pragma once

#include <string>

namespace Sonvia::UI::Controls {

class FlashControl;

// The web view that shows the scene page inside a FlashControl. The control
// owns its host, attaches it once when it is made and detaches it before it
// goes; everything runs on the GUI thread.
class IFlashHost {
public:
    virtual ~IFlashHost() {}

    // Makes the view as a child filling the control (no scrolling, not
    // editable, the program's user agent). The page reaches the movie link
    // through the control (GetLinkPort).
    virtual void Attach(FlashControl& control) = 0;
    // The view is not to call the control any more.
    virtual void Detach() = 0;
    // The description of the movie player the view offers (one whose
    // description holds "Flash"); empty when there is none.
    virtual std::wstring FindMoviePlayer() = 0;
    // Lets the movie player trust the pages and files of the folder.
    virtual void TrustFolder(const std::wstring& folder) = 0;
    // The view's next navigation may pass; every later one that the page
    // starts on its own is refused.
    virtual void AllowNextNavigation() = 0;
    // Loads a local path ("~" allowed) or an address with a scheme in the
    // view's main frame; nothing when it is neither.
    virtual void LoadPage(const std::wstring& path) = 0;
};

}  // namespace Sonvia::UI::Controls
