#include "StatusImageWriter.h"

#include "FileSystemPath.h"
#include "InfoObject.h"

#include <wx/image.h>
#include <wx/wfstream.h>

#include <cstdio>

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
    // Opened here: a path handed to the toolkit goes through its own conversion.
    std::FILE* file = std::fopen(sonvia::PathBytes(path).c_str(), "wb");
    if (file == nullptr)
        return false;
    wxFFileOutputStream out(file);
    return image.SaveFile(out, wxBITMAP_TYPE_PNG) && out.Close();
}

}  // namespace Sonvia::Helpers
