#include "BaseDialog.h"

#include "OpenDialogs.h"

namespace Sonvia::UI {

wxBEGIN_EVENT_TABLE(BaseDialog, wxDialog)
    EVT_CLOSE(BaseDialog::OnCloseWindow)
    EVT_INIT_DIALOG(BaseDialog::OnInitDialog)
    EVT_SET_FOCUS(BaseDialog::OnSetFocus)
    EVT_KILL_FOCUS(BaseDialog::OnKillFocus)
wxEND_EVENT_TABLE()

BaseDialog::BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, position, size, style, name)
{
}

int BaseDialog::ShowModal()
{
    return OpenDialogs::ShowModal(*this, [this] { return wxDialog::ShowModal(); });
}

// The toolkit's own handling goes on after each of these: the close event
// reaches the dialog's default processing, the focus events the caret and
// selection handling of the toolkit.
void BaseDialog::OnCloseWindow(wxCloseEvent& event)
{
    event.Skip();
}

void BaseDialog::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
}

void BaseDialog::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void BaseDialog::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
}

}  // namespace Sonvia::UI
