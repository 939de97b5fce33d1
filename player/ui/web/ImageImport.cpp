#include "ImageImport.h"

#include "OpenDialogs.h"
#include "logic/PictureFileTypes.h"

#include "SyncManager.h"
#include "core/CoreImp.h"

#include <wx/filedlg.h>

namespace Sonvia::UI::Panels {

bool ImageImport::Run(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Choose an Image", wxEmptyString, wxEmptyString, Controls::PictureFileTypes,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (OpenDialogs::ShowModal(dialog) != wxID_OK)
        return false;
    // The user chose this local file, so a local source is allowed here.
    if (Services::SyncManager* sync = CoreImp::Get().GetSyncManager())
        sync->DownloadVisualFile(dialog.GetPath().ToStdWstring(), Services::SyncManager::LocalSource::Allowed);
    return true;
}

}  // namespace Sonvia::UI::Panels
