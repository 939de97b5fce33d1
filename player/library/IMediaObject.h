#pragma once

#include "api/IBase.h"
#include "metadata/MetaMap.h"

namespace Sonvia::API
{

// One song of the library as a plug-in sees it. Owned by whoever received it,
// ended with Release.
class IMediaObject : public IBase
{
public:
    SONVIA_INTERFACE(IID_IMediaObject, IBase)

    virtual int GetId() = 0;
    // UTF-8; valid until the object ends or this is called again.
    virtual const char* GetLocation() = 0;
    // A new record owned by the caller, or null when the song is gone.
    virtual IMetadata* GetMetadata() = 0;
    virtual void SetMetadata(IMetadata* record) = 0;
};

} // namespace Sonvia::API
