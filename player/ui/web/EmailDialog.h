#pragma once

#include "BrowserDialog.h"

namespace Sonvia::UI {

// The online service's page for sending an Echoverse by e-mail, shown modally.
class EmailDialog : public BrowserDialog {
public:
    using BrowserDialog::BrowserDialog;
    ~EmailDialog() override;
};

}  // namespace Sonvia::UI
