#pragma once

#include <wx/textdlg.h>

namespace Sonvia::UI {

// The program's text prompt (wxOK | wxCANCEL | wxCENTRE), its text as a box
// shows it (BoxText::ForBox). While it is shown modally it is one of the
// OpenDialogs.
class TextEntryDialog : public wxTextEntryDialog {
public:
    TextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption = wxGetTextFromUserPromptStr,
                    const wxString& value = wxEmptyString, long style = wxTextEntryDialogStyle,
                    const wxPoint& position = wxDefaultPosition);

    int ShowModal() override;
};

}  // namespace Sonvia::UI
