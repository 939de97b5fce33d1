#pragma once

#include "BaseDialog.h"

namespace Sonvia::UI::Panels {

// Holds the place of the online service's login page (the browser views
// bring the real one, a web page in a dialog): a dialog that names the
// address and has a close button. Whether the user logged in is read
// afterwards from the login cookie.
class LoginDialog : public BaseDialog {
public:
    LoginDialog(wxWindow* parent, const wxString& address);

    const wxString& GetAddress() const { return mAddress; }

private:
    wxString mAddress;
};

}  // namespace Sonvia::UI::Panels
