#pragma once

#include <wx/string.h>

class wxWindow;

namespace Sonvia::UI {

// A plain message box for code that sits below the panels' message boxes
// (the scene's questions). Parent: the given window, else the
// application's top window. It is one of the OpenDialogs while it is up.
class ModalBox {
public:
    // The button the user chose (wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL).
    static int Show(wxWindow* parent, const wxString& text, const wxString& caption, long style);
    // Ends every box and prompt that is up with wxID_CANCEL (the program is
    // asked to close): OpenDialogs::CancelAll.
    static void CancelOpenBox();
};

}  // namespace Sonvia::UI
