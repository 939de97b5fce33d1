/*
 * Turns a drop height and the row hit there into an insertion index.
 */
#include "ListInsertIndex.h"

namespace Sonvia::UI::Controls {

int ListInsertIndex(int y, int count, const ListRowHit& hit, int firstTop)
{
    if (count <= 0)
        return -1;
    // For a row at 40 that is 20 high, y 50 still inserts before it and y 51 after it.
    if (hit.row >= 0)
        return hit.top + hit.height / 2 < y ? hit.row + 1 : hit.row;
    if (y <= firstTop)
        return 0;
    return count + 1;
}

}  // namespace Sonvia::UI::Controls
