/*
 * Puts one browser panel in a resizable dialog and ties their lives together. The constructor
 * makes the panel, lets a sizer stretch it and starts it; a page's request to close comes back as
 * the dialog's close event. OnClose blanks the page and ends the dialog, and the destructor closes
 * the panel.
 */
#include "BrowserDialog.h"

#include "BrowserPanelEx.h"

#include "FocusedBrowserPanel.h"
#include "OpenDialogs.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace Sonvia::UI {

wxBEGIN_EVENT_TABLE(BrowserDialog, wxDialog)
    EVT_INIT_DIALOG(BrowserDialog::OnInitDialog)
    EVT_SIZE(BrowserDialog::OnSize)
    EVT_CLOSE(BrowserDialog::OnClose)
wxEND_EVENT_TABLE()

BrowserDialog::BrowserDialog(wxWindow* parent, const std::wstring& startAddress)
    : wxDialog(parent, wxID_ANY, wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("SONVIA"),
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER)
{
    mPanel = new BrowserPanelEx(this, startAddress);
    // Has to precede Initialize: the web view takes its scrolling flag once, when it is made.
    mPanel->SetAllowScrolling(false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mPanel, 1, wxEXPAND, 0);
    SetSizer(sizer);
    mPanel->Initialize();
    mPanel->SetCloseAllowed(true);
}

BrowserDialog::~BrowserDialog()
{
    // The panel still exists here: as a child window it is deleted later, by the base class's
    // destructor.
    mPanel->Close();
}

int BrowserDialog::ShowModal()
{
    return OpenDialogs::ShowModal(*this, [this] { return wxDialog::ShowModal(); });
}

void BrowserDialog::OnInitDialog(wxInitDialogEvent& event)
{
    SetFocusedBrowserPanel(mPanel);
    event.Skip();
}

void BrowserDialog::OnSize(wxSizeEvent& event)
{
    mPanel->SetSize(GetClientSize());
    event.Skip();
}

void BrowserDialog::OnClose(wxCloseEvent&)
{
    mPanel->Navigate(L"about:blank", true);
    if (GetFocusedBrowserPanel() == mPanel)
        SetFocusedBrowserPanel(nullptr);
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
}

}  // namespace Sonvia::UI
