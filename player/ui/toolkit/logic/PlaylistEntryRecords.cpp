/*
 * Converts dragged playlist entries to and from flat clipboard bytes. The two functions mirror
 * each other's offsets, so a change to the layout must be made in both.
 */
#include "PlaylistEntryRecords.h"

#include <cstring>

namespace Sonvia::UI {

std::vector<PlaylistEntryRecord> ReadPlaylistEntryRecords(const void* data, std::size_t size)
{
    std::vector<PlaylistEntryRecord> records;
    if (data == nullptr)
        return records;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Integer division drops a partial tail: 20 bytes give 2 records, and the loop stops at byte
    // 16.
    const std::size_t count = size / PlaylistEntryRecordSize;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        PlaylistEntryRecord record;
        // Copied bytewise because the incoming data need not be aligned for 32-bit reads.
        std::memcpy(&record.songId, bytes + i * PlaylistEntryRecordSize, 4);
        std::memcpy(&record.echoverseId, bytes + i * PlaylistEntryRecordSize + 4, 4);
        records.push_back(record);
    }
    return records;
}

std::vector<unsigned char> WritePlaylistEntryRecords(const std::vector<PlaylistEntryRecord>& records)
{
    // Sized in full beforehand, since memcpy does not grow the vector. An empty list gives an
    // empty result.
    std::vector<unsigned char> bytes(records.size() * PlaylistEntryRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::memcpy(bytes.data() + i * PlaylistEntryRecordSize, &records[i].songId, 4);
        std::memcpy(bytes.data() + i * PlaylistEntryRecordSize + 4, &records[i].echoverseId, 4);
    }
    return bytes;
}

}  // namespace Sonvia::UI
