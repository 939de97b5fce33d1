#include "TextEntryDialog.h"

#include "OpenDialogs.h"

#include "WindowHelpers.h"

namespace Sonvia::UI {

TextEntryDialog::TextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                 const wxString& value, long style, const wxPoint& position)
    : wxTextEntryDialog(parent, message, caption, value, style, position)
{
}

int TextEntryDialog::ShowModal()
{
    Helpers::BeforeShowModal();
    OpenDialogs::Scope open(this);
    return wxTextEntryDialog::ShowModal();
}

}  // namespace Sonvia::UI
