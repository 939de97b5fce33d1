#pragma once

#include "BrowserDialog.h"

namespace Sonvia::UI {

// The online service's login page in a dialog, shown modally before an
// upload or a share when nobody is logged in; afterwards the caller reads
// the login cookie to see whether it worked.
class LoginDialog : public BrowserDialog {
public:
    using BrowserDialog::BrowserDialog;
    ~LoginDialog() override;
};

}  // namespace Sonvia::UI
