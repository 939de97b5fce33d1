#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

class IMediaObject;

// One entry of a playlist as plug-ins see it.
class IPlaylistItem : public IBase {
public:
    SONVIA_INTERFACE(IID_IPlaylistItem, IBase)
    // The entry's song as a new media object owned by the caller (Release), or
    // null when the song is protected or cannot be reached.
    virtual IMediaObject* GetMediaObject() = 0;
    // Takes the entry out of its playlist (the song stays in the library).
    virtual void Remove() = 0;
};

}  // namespace Sonvia::API
