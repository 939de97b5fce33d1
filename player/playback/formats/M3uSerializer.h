#pragma once

#include "api/IPlaylistSerializer.h"

namespace Sonvia::Services {

// M3U playlists, read only. A first line holding "EXTM3U" makes the rest
// extended M3U, where each "EXTINF" line gives the duration and title of the
// locations after it; otherwise every non-empty line is a location, comment
// lines included. Locations stay exactly as written.
class M3uSerializer : public IPlaylistSerializer {
public:
    // Writes nothing: M3U files are never written.
    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    void SetHeader(const PlaylistHeader&) override {}
    void GetHeader(PlaylistHeader& out) override { out = PlaylistHeader(); }
    void SetPlaylist(API::IPlaylist*) override {}
    std::vector<API::MetaMap>& GetEntries() override { return mEntries; }
    const char* GetExtension() override { return "m3u"; }

    SONVIA_RESERVED_SLOTS

private:
    std::vector<API::MetaMap> mEntries;
};

}  // namespace Sonvia::Services
