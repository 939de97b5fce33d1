#pragma once

#include "api/IPlaylistSerializer.h"

#include <string>
#include <string_view>

namespace Sonvia::Services {

// M3U playlists, read only. Every line that is not blank (spaces and tabs
// only) and whose first other character is not '#' is a location, kept
// exactly as written; a line whose first character after any spaces and tabs
// is '#' is a directive or a comment, never an entry, and a first line
// holding "EXTM3U" is the header. An "#EXTINF" line gives its duration and title to the next
// location only (attributes between the two are passed over); a location
// without one has neither. In a list without any '#' line (nor header), each
// location is its own title and its duration is "-1". "m3u8" lists are UTF-8;
// an "m3u" list's text is read as a PLS list's is (PlaylistText).
class M3uSerializer : public IPlaylistSerializer {
public:
    explicit M3uSerializer(const char* extension = "m3u") : mExtension(extension) {}

    // Writes nothing: M3U files are never written.
    void Serialize(std::ostream& out) override;
    PlaylistReadOutcome Read(std::istream& in, const PlaylistReadLimits& limits) override;
    void SetHeader(const PlaylistHeader&) override {}
    void GetHeader(PlaylistHeader& out) override { out = PlaylistHeader(); }
    void SetPlaylist(API::IPlaylist*) override {}
    std::vector<API::MetaMap>& GetEntries() override { return mEntries; }
    const char* GetExtension() override { return mExtension.c_str(); }

    SONVIA_RESERVED_SLOTS

private:
    std::wstring Decode(std::string_view bytes) const;

    std::string mExtension;
    std::vector<API::MetaMap> mEntries;
};

}  // namespace Sonvia::Services
