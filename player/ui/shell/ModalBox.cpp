#include "ModalBox.h"

#include "OpenDialogs.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

namespace Sonvia::UI {

int ModalBox::Show(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    // The toolkit's own box (not the native one): its modal loop can be
    // ended from outside when the program is asked to close.
    wxGenericMessageDialog box(parent, text, caption, style);
    return OpenDialogs::ShowModal(box, OpenDialogs::Kind::Box);
}

void ModalBox::CancelOpenBox()
{
    OpenDialogs::CancelAll();
}

}  // namespace Sonvia::UI
