#pragma once

#include "IMediaObject.h"

#include <string>

#include <wx/string.h>

namespace Sonvia::Services
{

class Library;

// A song of the library handed to a plug-in. It does not keep the library
// open and must be released before the library closes.
class MediaObject : public API::IMediaObject
{
public:
    MediaObject(int songId, const wxString& location, Library* library);

    int Release() override;
    int GetId() override { return m_songId; }
    const char* GetLocation() override;
    API::IMetadata* GetMetadata() override;
    void SetMetadata(API::IMetadata* record) override;

    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }

private:
    int m_songId;
    wxString m_location;
    Library* m_library;
    std::string m_locationText;
};

} // namespace Sonvia::Services
