#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxEvtHandler;

namespace Sonvia::UI {

// Paths and addresses handed to the program to open (its first argument,
// the desktop's "open with"). Before the main window exists they are held,
// in arrival order, and the window opens them after its first idle pass;
// afterwards each goes to the window at once as an open request (101).
// GUI thread only.
class OpenRequests {
public:
    static void Open(const wxString& pathOrAddress);
    // The paths held so far, oldest first; the list is emptied.
    static wxArrayString TakePending();
    static bool HasPending();

    // The main window registers itself while it exists (null when gone).
    static void SetMainWindow(wxEvtHandler* window);
    static wxEvtHandler* GetMainWindow();
};

}  // namespace Sonvia::UI
