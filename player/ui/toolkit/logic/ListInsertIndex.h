#pragma once

namespace Sonvia::UI::Controls {

// The row a point falls on in a report list, with that row's rectangle (top
// and height), or row -1 for none.
struct ListRowHit {
    int row = -1;
    int top = 0;
    int height = 0;
};

// The row before which a drop at height y inserts, in a list of `count` rows
// whose first row starts at firstTop: -1 for an empty list; on a row, that
// row, or the next when y is below the row's middle; above the first row 0;
// anywhere else (below the last row) count + 1, which callers take as "after
// the last row".
int ListInsertIndex(int y, int count, const ListRowHit& hit, int firstTop);

}  // namespace Sonvia::UI::Controls
