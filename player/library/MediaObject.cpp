/*
 * Gives plug-ins access to one song, found in the library by its location rather than its id.
 * Reading and writing metadata each open a library session for just that call.
 */
#include "MediaObject.h"

#include "Library.h"
#include "LibrarySession.h"
#include "LibraryText.h"

#include <memory>

namespace Sonvia::Services
{

MediaObject::MediaObject(int songId, const std::wstring& location, Library* library)
    : m_songId(songId), m_location(location), m_library(library)
{
}

int MediaObject::Release()
{
    delete this;
    return 0;
}

const char* MediaObject::GetLocation()
{
    // The member keeps the bytes alive: the returned pointer holds until the next call or Release.
    m_locationText = LibraryText::ToUtf8(m_location);
    return m_locationText.c_str();
}

API::IMetadata* MediaObject::GetMetadata()
{
    LibrarySession session(*m_library);
    auto record = std::make_unique<API::MetaMap>();
    if (!m_library->GetSongMetadata(m_location, *record))
        return nullptr;
    // Ownership passes to the caller; a failed lookup returns null instead.
    return record.release();
}

void MediaObject::SetMetadata(API::IMetadata* record)
{
    auto* map = dynamic_cast<API::MetaMap*>(record);
    if (!map)
        return;
    LibrarySession session(*m_library);
    m_library->UpdateSong(m_location, *map);
}

} // namespace Sonvia::Services
