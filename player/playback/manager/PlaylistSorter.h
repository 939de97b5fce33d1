#pragma once

#include <vector>

namespace Sonvia::Services {

class Playlist;

// Orders a playlist's entries in memory by a list of sort keys, the last key
// the primary one: the first key is applied with an unstable sort, each later
// one with a stable sort. Keys are playlist-view column numbers plus -1
// (paired with an Echoverse first) and -3 (internet streams first).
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
