/*
 * Works out the grid's columns and rows once in the constructor; the other methods turn item
 * counts, points and wheel turns into rows and indices from them.
 */
#include "SkinGridLayout.h"

#include <cstdlib>

namespace Sonvia::UI::Controls {

SkinGridLayout::SkinGridLayout(int clientWidth, int clientHeight, int rowHeight_) : rowHeight(rowHeight_)
{
    columnsExact = static_cast<float>(clientWidth) / static_cast<float>(MinCellWidth);
    columns = clientWidth > 0 ? clientWidth / MinCellWidth : 0;
    // A width of 500 gives 3 columns of 166; the 2 pixels left over hit no item.
    cellWidth = columns > 0 ? clientWidth / columns : 0;
    visibleRows = rowHeight > 0 ? static_cast<float>(clientHeight) / static_cast<float>(rowHeight) : 0.0f;
    margin = (rowHeight - Thumbnail) / 2;
}

int SkinGridLayout::ScrollRange(int itemCount) const
{
    if (columns <= 0 || itemCount <= 0)
        return 0;
    // Rounds up: 10 items in 3 columns need 4 rows.
    return (itemCount + columns - 1) / columns;
}

int SkinGridLayout::RowTop(int y) const
{
    return (y / (rowHeight + 1)) * (rowHeight + 1);
}

int SkinGridLayout::IndexAt(int x, int y, int scrollRows) const
{
    // Without a column there is nothing to hit (and nothing to divide by).
    if (columns <= 0 || cellWidth <= 0 || x < 0 || y < 0 || x >= columns * cellWidth)
        return -1;
    const int row = y / (rowHeight + 1);
    // With those columns, x 170 in row 1, scrolled by 2, is 1 + 3 * 3 = 10.
    return x / cellWidth + columns * (row + scrollRows);
}

int SkinGridLayout::WheelRows(int rotation, int delta)
{
    if (delta <= 0 || std::abs(rotation) < delta)
        return 0;
    return rotation > 0 ? -1 : 1;
}

}  // namespace Sonvia::UI::Controls
