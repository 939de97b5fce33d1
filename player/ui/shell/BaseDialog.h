#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

namespace Sonvia::UI {

// The base of the program's own dialogs. It remembers the browser panel that
// had the keyboard when the dialog came up and gives the focus back to it
// when the dialog closes or loses the focus.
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
    void RestoreBrowserFocus();

    wxWeakRef<wxWindow> mBrowserPanel;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
