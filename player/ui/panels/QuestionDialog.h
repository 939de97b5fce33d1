#pragma once

#include "MessageDialog.h"

namespace Sonvia::UI {

// The message box for a yes/no question (wxYES_NO | wxICON_QUESTION); the caller passes the style.
class QuestionDialog : public MessageDialog {
public:
    using MessageDialog::MessageDialog;
};

}  // namespace Sonvia::UI
