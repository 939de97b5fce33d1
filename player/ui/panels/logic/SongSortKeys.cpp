/*
 * Orders the sort keys for a clicked column: album (5) gives {28, 4, 5}, column 7 gives {28, 5,
 * 7}.
 */
#include "logic/SongSortKeys.h"

namespace Sonvia::UI::Panels {

namespace {

constexpr int ArtistColumn = 4;
constexpr int AlbumColumn = 5;
constexpr int TrackNumberColumn = 28;

}  // namespace

std::vector<int> SongSortKeys(int columnId)
{
    return {TrackNumberColumn, columnId == AlbumColumn ? ArtistColumn : AlbumColumn, columnId};
}

}  // namespace Sonvia::UI::Panels
