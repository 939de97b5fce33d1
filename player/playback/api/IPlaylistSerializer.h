#pragma once

#include "api/ISerializable.h"
#include "formats/PlaylistHeader.h"
#include "formats/PlaylistReadLimits.h"
#include "metadata/MetaMap.h"

#include <vector>

namespace Sonvia::API {
class IPlaylist;
}

namespace Sonvia::Services {

// One playlist file format. Read (and Deserialize, which reads all of it)
// reads a file's bytes into entry records (LOCATION as written in the file,
// NAME, TIME and whatever else the format carries) and the header; Serialize
// writes the playlist and header set before. Carries no id of its own, so it
// answers as ISerializable.
class IPlaylistSerializer : public API::ISerializable {
public:
    // Empties the entry list and reads the stream into it, keeping to the
    // limits: the first wanted entries in the list's order, up to
    // limits.maxEntries (those after them counted), until the stop flag is set.
    virtual PlaylistReadOutcome Read(std::istream& in, const PlaylistReadLimits& limits) = 0;
    void Deserialize(std::istream& in) override { Read(in, PlaylistReadLimits()); }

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
