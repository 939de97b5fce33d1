#pragma once

#include "api/IPlaylistSerializer.h"

namespace Sonvia::Services {

// PLS playlists, read only. "FileN=", "TitleN=" and "LengthN=" lines (in any
// letter case) fill entry N - 1 whatever their order; numbers that skip
// entries leave them empty. Every other line is ignored.
class PlsSerializer : public IPlaylistSerializer {
public:
    // Entry numbers above this are ignored, so a hostile number cannot make
    // the list allocate without bound.
    static constexpr long MaxEntryNumber = 1000000;

    // Writes nothing: PLS files are never written.
    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    void SetHeader(const PlaylistHeader&) override {}
    void GetHeader(PlaylistHeader& out) override { out = PlaylistHeader(); }
    void SetPlaylist(API::IPlaylist*) override {}
    std::vector<API::MetaMap>& GetEntries() override { return mEntries; }
    const char* GetExtension() override { return "pls"; }

    SONVIA_RESERVED_SLOTS

private:
    std::vector<API::MetaMap> mEntries;
};

}  // namespace Sonvia::Services
