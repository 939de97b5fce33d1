#pragma once

#include <vector>

namespace Sonvia::Services {

class Playlist;

// Orders a playlist's entries in memory by a list of sort keys, the last key
// the primary one, ties broken by the key before it and so on; entries equal
// in every key come in no defined order (as after an unstable first pass).
// Keys are playlist-view column numbers plus -1 (paired with an Echoverse
// first) and -3 (internet streams first); descending mirrors each key.
//
// Texts compare by character code after lower-casing; numbers in text columns
// compare as text. Each key's values are made once per sort, so comparing
// converts nothing.
class PlaylistSorter {
public:
    static constexpr int HasSkinKey = -1;
    static constexpr int IsStreamKey = -3;

    static void Sort(Playlist& playlist, const std::vector<int>& keys, bool ascending);
};

}  // namespace Sonvia::Services
