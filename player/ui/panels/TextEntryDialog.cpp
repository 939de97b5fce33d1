#include "TextEntryDialog.h"

#include "OpenDialogs.h"

namespace Sonvia::UI {

TextEntryDialog::TextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                 const wxString& value, long style, const wxPoint& position)
    : wxTextEntryDialog(parent, message, caption, value, style, position)
{
}

int TextEntryDialog::ShowModal()
{
    return OpenDialogs::ShowModal(*this, [this] { return wxTextEntryDialog::ShowModal(); }, OpenDialogs::Kind::Box);
}

}  // namespace Sonvia::UI
