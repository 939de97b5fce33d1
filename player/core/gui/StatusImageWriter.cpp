#include "StatusImageWriter.h"

#include "InfoObject.h"

#include <wx/image.h>

namespace Sonvia::Helpers {

bool WriteStatusImage(API::IInfo* info, const std::wstring& path)
{
    if (info == nullptr || path.empty())
        return false;
    wxBitmap picture;
    if (auto* record = dynamic_cast<InfoObject*>(info))
        picture = record->GetOwnImage(0);
    else
        picture = CloneBitmap(info->GetImage1());
    if (!picture.IsOk())
        return false;
    wxImage image = picture.ConvertToImage();
    image.SetMask(true);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(wxString(path), wxBITMAP_TYPE_PNG);
}

}  // namespace Sonvia::Helpers
