#include "MessageDialog.h"

#include "OpenDialogs.h"

#include "WindowHelpers.h"

namespace Sonvia::UI {

MessageDialog::MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                             const wxPoint& position)
    : wxGenericMessageDialog(parent, message, caption, style, position)
{
}

int MessageDialog::ShowModal()
{
    Helpers::BeforeShowModal();
    OpenDialogs::Scope open(this);
    return wxGenericMessageDialog::ShowModal();
}

}  // namespace Sonvia::UI
