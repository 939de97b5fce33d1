#pragma once

#include <wx/dialog.h>

namespace Sonvia::UI {

// The base of the program's own dialogs. Its close, init, set-focus and
// kill-focus handlers only pass the events on to the toolkit: the focus
// stays where the toolkit and the user put it (moving it to a browser panel
// of the main window on close or on leaving the dialog would be an effect of
// its own, and focus events are unreliable without a window manager).
// Shown modally it is one of the OpenDialogs, which a close ends.
class BaseDialog : public wxDialog {
public:
    BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
               const wxString& name = wxASCII_STR(wxDialogNameStr));

    int ShowModal() override;

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
