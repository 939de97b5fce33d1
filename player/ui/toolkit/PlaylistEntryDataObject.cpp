/*
 * Carries playlist entries through drag and drop as one flat block of bytes.
 */
#include "PlaylistEntryDataObject.h"

namespace Sonvia::UI {

PlaylistEntryDataObject::PlaylistEntryDataObject() : wxCustomDataObject(Format()) {}

const wxDataFormat& PlaylistEntryDataObject::Format()
{
    static const wxDataFormat format(wxS("PLAYLIST_ENTRY"));
    return format;
}

void PlaylistEntryDataObject::SetRecords(const std::vector<PlaylistEntryRecord>& records)
{
    // SetData copies the block, so the local vector may go afterwards; two entries of 8 bytes each
    // make 16 bytes.
    const std::vector<unsigned char> bytes = WritePlaylistEntryRecords(records);
    SetData(bytes.size(), bytes.data());
}

std::vector<PlaylistEntryRecord> PlaylistEntryDataObject::GetRecords() const
{
    return ReadPlaylistEntryRecords(GetData(), GetSize());
}

}  // namespace Sonvia::UI
