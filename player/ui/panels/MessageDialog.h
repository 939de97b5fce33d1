#pragma once

#include "BoxText.h"

namespace Sonvia::UI {

// The base of the program's message boxes: the toolkit's own message box
// (not the native one, whose modal loop cannot be ended from outside) with
// its text fitted to the screen, and parent, text, caption and style as
// wxMessageDialog takes them. While it is shown modally it is one of the
// OpenDialogs.
class MessageDialog : public FittedMessageBox {
public:
    MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption = wxMessageBoxCaptionStr,
                  long style = wxOK | wxCENTRE, const wxPoint& position = wxDefaultPosition);

    int ShowModal() override;
};

}  // namespace Sonvia::UI
