#pragma once

#include <string>
#include <vector>

namespace Sonvia::UI::Panels {

// One playlist as the playlist list sees it.
struct PlaylistListing {
    int id = 0;
    std::wstring name;
    // "" when the playlist has no key.
    std::wstring key;
    bool listedInChooser = false;
};

// One row of the playlist list: a playlist, or the bold header of a key
// (data 0) standing before the first playlist of that key.
struct PlaylistRow {
    int data = 0;
    std::wstring text;
    bool header = false;
};

// The rows for the playlists in order: playlists with a key are indented by
// four blanks under their key's header, which appears once, before the
// first of them. In chooser mode only the playlists listed there count.
std::vector<PlaylistRow> BuildPlaylistRows(const std::vector<PlaylistListing>& playlists, bool chooserMode);

}  // namespace Sonvia::UI::Panels
