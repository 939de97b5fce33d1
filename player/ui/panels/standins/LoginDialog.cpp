/*
 * Lays out a resizable dialog with the address text above a close button; the text takes up extra
 * height.
 */
#include "LoginDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Sonvia::UI::Panels {

LoginDialog::LoginDialog(wxWindow* parent, const wxString& address)
    : BaseDialog(parent, wxID_ANY, "SONVIA", wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      mAddress(address)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_STATIC, "Log in at " + address), 1, wxALL, 10);
    // wxWidgets closes a dialog on wxID_CANCEL by itself, so no handler is bound.
    sizer->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(sizer);
}

}  // namespace Sonvia::UI::Panels
