#pragma once

#include "MessageDialog.h"

namespace Sonvia::UI {

// The message box for information (wxOK | wxICON_INFORMATION), or a question
// (wxYES_NO | wxICON_INFORMATION); the caller passes the style.
class InfoDialog : public MessageDialog {
public:
    using MessageDialog::MessageDialog;
};

}  // namespace Sonvia::UI
