/*
 * Sizes a frameless dialog to one bitmap, which a picture control shows, and closes the dialog on
 * a click.
 */
#include "AboutDialog.h"

#include "PictureControl.h"
#include "UIResources.h"

#include <wx/app.h>

namespace Sonvia::UI {
namespace {

wxWindow* TopWindow()
{
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

wxString AppName()
{
    return wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("SONVIA");
}

}  // namespace

// The 0 must match the id the constructor gives the picture control, or its clicks do not arrive.
wxBEGIN_EVENT_TABLE(AboutDialog, FramelessDialog)
    EVT_BUTTON(0, AboutDialog::OnPictureClicked)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog()
    : FramelessDialog(TopWindow(), wxID_ANY, AppName(), wxDefaultPosition, wxDefaultSize, wxRESIZE_BORDER)
{
    const wxBitmap picture = UIResources::Get().GetBitmap("aboutus.png");
    // An owner-drawn picture button: a native one would add its own frame
    // around the picture.
    mPicture = new Controls::PictureControl(this, 0);
    mPicture->SetBitmap(picture);
    // A picture that failed to load has no size to ask for, so 1 by 1 stands in.
    const wxSize size = picture.IsOk() ? picture.GetSize() : wxSize(1, 1);
    mPicture->SetSize(size);
    SetClientSize(size);
    Centre(wxBOTH);
}

void AboutDialog::OnPictureClicked(wxCommandEvent&)
{
    // EndModal is valid only while ShowModal runs.
    if (IsModal())
        EndModal(0);
}

}  // namespace Sonvia::UI
