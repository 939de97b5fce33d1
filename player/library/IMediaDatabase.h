#pragma once

#include "IMediaObject.h"

namespace Sonvia::API
{

// The plug-in view of the media library. Every object it returns belongs to
// the caller.
class IMediaDatabase : public IBase
{
public:
    SONVIA_INTERFACE(IID_IMediaDatabase, IBase)

    virtual IMediaObject* GetMediaObject(int songId) = 0;
    // Null when the song is not in the library.
    virtual IMediaObject* FindMediaObject(const char* location) = 0;
    virtual IMetadata* CreateMetadata() = 0;
    virtual IMediaObject* AddMediaObject(IMetadata* record) = 0;
};

} // namespace Sonvia::API
