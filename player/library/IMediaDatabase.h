#pragma once

#include "IMediaObject.h"

namespace Sonvia::API
{

// The plug-in view of the media library. Every object it returns belongs to
// the caller.
class IMediaDatabase : public IBase
{
public:
    static constexpr int InterfaceId = 31;

    int GetInterfaceId() override { return InterfaceId; }
    IBase* QueryInterface(int id) override { return id == InterfaceId || id == 0 ? this : nullptr; }

    virtual IMediaObject* GetMediaObject(int songId) = 0;
    // Null when the song is not in the library.
    virtual IMediaObject* FindMediaObject(const char* location) = 0;
    virtual IMetadata* CreateMetadata() = 0;
    virtual IMediaObject* AddMediaObject(IMetadata* record) = 0;
};

} // namespace Sonvia::API
