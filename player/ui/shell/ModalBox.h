#pragma once

#include <wx/string.h>

class wxWindow;

namespace Sonvia::UI {

// The message boxes the shell shows itself (the fatal start-up error, the
// empty-library question), until the status panel's dialog classes exist.
// Parent: the given window, else the application's top window.
class ModalBox {
public:
    // The button the user chose (wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL).
    static int Show(wxWindow* parent, const wxString& text, const wxString& caption, long style);
    // Ends whatever box is up with wxID_CANCEL (the program is asked to close).
    static void CancelOpenBox();
};

}  // namespace Sonvia::UI
