#pragma once

#include <wx/dialog.h>

namespace Sonvia::UI {

// The base of the program's own dialogs.
class BaseDialog : public wxDialog {
public:
    BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
               const wxString& name = wxASCII_STR(wxDialogNameStr));

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
