/*
 * Runs a message box from the stack through OpenDialogs, which also does the cancelling, so this
 * class keeps no record of open boxes.
 */
#include "ModalBox.h"

#include "BoxText.h"
#include "OpenDialogs.h"

#include <wx/app.h>

namespace Sonvia::UI {

int ModalBox::Show(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    FittedMessageBox box(parent, text, caption, style);
    return OpenDialogs::ShowModal(box, OpenDialogs::Kind::Box);
}

void ModalBox::CancelOpenBox()
{
    OpenDialogs::CancelAll();
}

}  // namespace Sonvia::UI
