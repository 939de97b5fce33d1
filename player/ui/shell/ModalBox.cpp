#include "ModalBox.h"

#include "WindowHelpers.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

namespace Sonvia::UI {
namespace {

wxGenericMessageDialog* gOpenBox = nullptr;

}  // namespace

int ModalBox::Show(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    Helpers::BeforeShowModal();
    // The toolkit's own box (not the native one): its modal loop can be
    // ended from outside when the program is asked to close.
    wxGenericMessageDialog box(parent, text, caption, style);
    wxGenericMessageDialog* outer = gOpenBox;
    gOpenBox = &box;
    const int answer = box.ShowModal();
    gOpenBox = outer;
    return answer;
}

void ModalBox::CancelOpenBox()
{
    if (gOpenBox != nullptr && gOpenBox->IsModal())
        gOpenBox->EndModal(wxID_CANCEL);
}

}  // namespace Sonvia::UI
