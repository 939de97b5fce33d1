#pragma once

#include "logic/PlaylistEntryRecords.h"

#include <wx/dataobj.h>

#include <vector>

namespace Sonvia::UI {

// Dragged playlist entries in the private "PLAYLIST_ENTRY" format: 8 bytes
// per entry, song id then Echoverse id (32-bit, machine byte order).
class PlaylistEntryDataObject : public wxCustomDataObject {
public:
    PlaylistEntryDataObject();

    static const wxDataFormat& Format();

    void SetRecords(const std::vector<PlaylistEntryRecord>& records);
    // The whole records held (a partial trailing record is not one).
    std::vector<PlaylistEntryRecord> GetRecords() const;
};

}  // namespace Sonvia::UI
