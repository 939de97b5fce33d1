#pragma once

#include "IMediaObject.h"

#include <string>

#include <string>

namespace Sonvia::Services
{

class Library;

// A song of the library handed to a plug-in. It does not keep the library
// open and must be released before the library closes.
class MediaObject : public API::IMediaObject
{
public:
    MediaObject(int songId, const std::wstring& location, Library* library);

    int Release() override;
    int GetId() override { return m_songId; }
    const char* GetLocation() override;
    API::IMetadata* GetMetadata() override;
    void SetMetadata(API::IMetadata* record) override;

    SONVIA_RESERVED_SLOTS

private:
    int m_songId;
    std::wstring m_location;
    Library* m_library;
    std::string m_locationText;
};

} // namespace Sonvia::Services
