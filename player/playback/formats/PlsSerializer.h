#pragma once

#include "api/IPlaylistSerializer.h"

namespace Sonvia::Services {

// PLS playlists, read only. "FileN=", "TitleN=" and "LengthN=" lines (in any
// letter case, with or without spaces around the '=') fill the entry of
// number N whatever their order: entries come in the order of their numbers
// (of any size), and a number no line gives is no entry, so a list costs what
// its lines hold. Such a line whose number cannot be read is left out; what
// is left out is logged in one line. Every other line is ignored. Text that
// is not UTF-8 is read as the M3U reader reads it. Any line may give the
// first entry, so a read of the first few still goes through every line, but
// decodes only the entries it takes.
class PlsSerializer : public IPlaylistSerializer {
public:
    // Writes nothing: PLS files are never written.
    void Serialize(std::ostream& out) override;
    PlaylistReadOutcome Read(std::istream& in, const PlaylistReadLimits& limits) override;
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
