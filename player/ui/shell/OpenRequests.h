#pragma once

#include <wx/string.h>

class wxEvtHandler;

namespace Sonvia::UI {

// Paths and addresses handed to the program to open (its first argument,
// the desktop's "open with", a later start's arguments), held in arrival
// order. The main window opens them one at a time at idle, each once
// nothing of the program is open, so that a box one of them shows is
// closed before the next is opened. GUI thread only.
class OpenRequests {
public:
    static void Open(const wxString& pathOrAddress);
    // The oldest held path; the list loses it.
    static wxString TakeNext();
    static bool HasPending();
    // Forgets what was not opened yet (the window closes).
    static void Drop();

    // The main window registers itself while it exists (null when gone).
    static void SetMainWindow(wxEvtHandler* window);
    static wxEvtHandler* GetMainWindow();
};

}  // namespace Sonvia::UI
