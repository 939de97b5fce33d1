#pragma once

#include "api/IPlaylistItem.h"

#include <string>

namespace Sonvia::API {

// The program's own view of an entry: any column of its library row. Carries no
// id of its own, so it answers as IPlaylistItem.
class IPlaylistItemEx : public IPlaylistItem {
public:
    // The text of a playlist-view column (PlaylistViewColumn); the Echoverse
    // columns give the entry's own pairing. Empty outside the row.
    virtual std::wstring GetMeta(int column) = 0;
};

}  // namespace Sonvia::API
