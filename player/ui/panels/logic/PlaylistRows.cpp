/*
 * Flattens playlists into list rows in a single pass. Input order is kept, so a playlist whose key
 * appeared earlier stays where it is and gets no second header.
 */
#include "logic/PlaylistRows.h"

#include <set>

namespace Sonvia::UI::Panels {

std::vector<PlaylistRow> BuildPlaylistRows(const std::vector<PlaylistListing>& playlists, bool chooserMode)
{
    std::vector<PlaylistRow> rows;
    std::set<std::wstring> keys;
    for (const PlaylistListing& playlist : playlists) {
        if (chooserMode && !playlist.listedInChooser)
            continue;
        // insert reports true only the first time a key is seen.
        if (!playlist.key.empty() && keys.insert(playlist.key).second)
            rows.push_back(PlaylistRow{0, playlist.key, true});
        rows.push_back(PlaylistRow{playlist.id, playlist.key.empty() ? playlist.name : L"    " + playlist.name, false});
    }
    return rows;
}

}  // namespace Sonvia::UI::Panels
