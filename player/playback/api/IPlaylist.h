#pragma once

#include "api/IBase.h"

#include <cstdint>

namespace Sonvia::API {

class IMetadata;
class IPlaylistItem;

// A playlist of the library as plug-ins see it. Texts cross as NUL-terminated
// UTF-8.
class IPlaylist : public IBase {
public:
    SONVIA_INTERFACE(IID_IPlaylist, IBase)
    virtual int GetId() = 0;
    // Read again from the library; valid until the next GetName or SetName.
    virtual const char* GetName() = 0;
    virtual void SetName(const char* name) = 0;
    // Made by this run's NewPlaylist: its songs are the playlist's own.
    virtual bool IsNew() = 0;
    virtual void Reload() = 0;
    // Appends the song of a media object; the new entry's id, or -1.
    virtual int AddTrack(IBase* item) = 0;
    virtual int AddSong(IMetadata* metadata) = 0;
    virtual int AppendTrack(IBase* item) = 0;
    // Null outside 0 .. GetItemCount() - 1. Owned by the playlist.
    virtual IPlaylistItem* GetItem(int index) = 0;
    virtual int GetItemCount() = 0;
    virtual void Clear() = 0;
    virtual void Delete() = 0;
    virtual void SetFlags(std::uint32_t mask) = 0;
    virtual std::uint32_t GetFlags() = 0;
    // True when every bit given is set (no bits: true).
    virtual bool HasFlags(std::uint32_t bits) = 0;
};

}  // namespace Sonvia::API
