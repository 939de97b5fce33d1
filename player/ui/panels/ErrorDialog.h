#pragma once

#include "MessageDialog.h"

namespace Sonvia::UI {

// The message box for an error (wxOK | wxICON_ERROR); the caller passes the style.
class ErrorDialog : public MessageDialog {
public:
    using MessageDialog::MessageDialog;
};

}  // namespace Sonvia::UI
