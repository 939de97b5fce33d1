#pragma once

#include <wx/dialog.h>

#include <string>

namespace Sonvia::UI {

class BrowserPanelEx;

// A dialog that shows one web page in a browser panel of its own. The
// program opens it modally for the login and e-mail pages of the online
// service (LoginDialog, EmailDialog); a web view opens one, not modally, for
// each new window a page asks for. The page may close the dialog. On closing
// the page is replaced by "about:blank" (a playing page falls silent); a
// dialog without a modal run is then destroyed. Shown modally it is one of
// the OpenDialogs, which a close ends.
class BrowserDialog : public wxDialog {
public:
    BrowserDialog(wxWindow* parent, const std::wstring& startAddress);
    ~BrowserDialog() override;

    int ShowModal() override;

    BrowserPanelEx* GetBrowserPanel() const { return mPanel; }

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);

    BrowserPanelEx* mPanel;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
