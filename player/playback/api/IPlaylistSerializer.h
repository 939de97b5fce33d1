#pragma once

#include "api/ISerializable.h"
#include "formats/PlaylistHeader.h"
#include "metadata/MetaMap.h"

#include <vector>

namespace Sonvia::API {
class IPlaylist;
}

namespace Sonvia::Services {

// One playlist file format. Deserialize reads a file's bytes into entry records
// (LOCATION as written in the file, NAME, TIME and whatever else the format
// carries) and the header; Serialize writes the playlist and header set before.
// Carries no id of its own, so it answers as ISerializable.
class IPlaylistSerializer : public API::ISerializable {
public:
    virtual void SetHeader(const PlaylistHeader& header) = 0;
    virtual void GetHeader(PlaylistHeader& out) = 0;
    // The playlist Serialize writes; not owned.
    virtual void SetPlaylist(API::IPlaylist* playlist) = 0;
    // What the last Deserialize read; valid until the next one.
    virtual std::vector<API::MetaMap>& GetEntries() = 0;
    // The file extension, lower case, without the dot.
    virtual const char* GetExtension() = 0;
};

}  // namespace Sonvia::Services
