/*
 * Wraps a message box's modal run in OpenDialogs, passing the toolkit's ShowModal by qualified
 * name because a virtual call would re-enter this override.
 */
#include "MessageDialog.h"

#include "OpenDialogs.h"

namespace Sonvia::UI {

MessageDialog::MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                             const wxPoint& position)
    : FittedMessageBox(parent, message, caption, style, position)
{
}

int MessageDialog::ShowModal()
{
    return OpenDialogs::ShowModal(
        *this, [this] { return wxGenericMessageDialog::ShowModal(); }, OpenDialogs::Kind::Box);
}

}  // namespace Sonvia::UI
