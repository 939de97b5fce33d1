#pragma once

namespace Sonvia::UI::Controls {

// The geometry of the Echoverse thumbnail grid: cells of at least 160
// pixels sharing the client width, rows of the tile's height plus a
// one-pixel separator, scrolled by whole rows. No window needed.
struct SkinGridLayout {
    static constexpr int MinCellWidth = 160;
    static constexpr int Thumbnail = 50;

    SkinGridLayout(int clientWidth, int clientHeight, int rowHeight);

    int columns = 0;            // whole columns (0 below one cell's width)
    float columnsExact = 0;     // client width / 160
    int cellWidth = 0;          // client width / columns (0 without a column)
    int rowHeight = 0;          // the tile's height
    float visibleRows = 0;      // client height / row height
    int margin = 0;             // around the thumbnail

    // Rows the scroll bar counts for that many items (0 without a column).
    int ScrollRange(int itemCount) const;
    // The item index at the client point with the grid scrolled by that many
    // rows; -1 right of the last column or without a column. The separator
    // below a cell belongs to that cell's row. Not checked against the count.
    int IndexAt(int x, int y, int scrollRows) const;
    // The top of the row the point lies in.
    int RowTop(int y) const;
    // Rows a wheel event scrolls: one per event whose rotation reaches the
    // delta, up (-1) for a positive rotation, down (+1) for a negative one.
    static int WheelRows(int rotation, int delta);
};

}  // namespace Sonvia::UI::Controls
