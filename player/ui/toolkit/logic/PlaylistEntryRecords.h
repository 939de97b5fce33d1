#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sonvia::UI {

// One dragged playlist entry: the song and the Echoverse paired with it.
struct PlaylistEntryRecord {
    std::int32_t songId = 0;
    std::int32_t echoverseId = 0;

    bool operator==(const PlaylistEntryRecord& other) const
    {
        return songId == other.songId && echoverseId == other.echoverseId;
    }
};

// The "PLAYLIST_ENTRY" clipboard data: 8 bytes per entry, song id then
// Echoverse id, each a 32-bit signed integer in the machine's byte order.
constexpr std::size_t PlaylistEntryRecordSize = 8;

// The whole records in the data, in order; a trailing partial record is
// ignored and nothing beyond `size` bytes is read.
std::vector<PlaylistEntryRecord> ReadPlaylistEntryRecords(const void* data, std::size_t size);
std::vector<unsigned char> WritePlaylistEntryRecords(const std::vector<PlaylistEntryRecord>& records);

}  // namespace Sonvia::UI
