#pragma once

#include <vector>

namespace Sonvia::UI::Panels {

// The sort keys of a header click on a column, primary key last (as the
// playlist manager takes them): the column, ties by album (by artist when
// sorting by album), then by track number.
std::vector<int> SongSortKeys(int columnId);

}  // namespace Sonvia::UI::Panels
