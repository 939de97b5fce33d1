#pragma once

#include "api/IPlaylistSerializer.h"

#include <string>

namespace Sonvia::Services {

// M3U playlists, read only. A first line holding "EXTM3U" makes the rest
// extended M3U, where each "#EXTINF" line gives the duration and title of the
// locations after it and no other line beginning with '#' is an entry
// (directives and comments); otherwise every non-empty line is a location,
// comment lines included. Locations stay exactly as written. "m3u8" lists
// are UTF-8; in an "m3u" list a line that is no UTF-8 is read as Latin-1.
class M3uSerializer : public IPlaylistSerializer {
public:
    explicit M3uSerializer(const char* extension = "m3u") : mExtension(extension) {}

    // Writes nothing: M3U files are never written.
    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    void SetHeader(const PlaylistHeader&) override {}
    void GetHeader(PlaylistHeader& out) override { out = PlaylistHeader(); }
    void SetPlaylist(API::IPlaylist*) override {}
    std::vector<API::MetaMap>& GetEntries() override { return mEntries; }
    const char* GetExtension() override { return mExtension.c_str(); }

    SONVIA_RESERVED_SLOTS

private:
    std::wstring Decode(const std::string& line) const;

    std::string mExtension;
    std::vector<API::MetaMap> mEntries;
};

}  // namespace Sonvia::Services
