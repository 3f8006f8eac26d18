#pragma once

#include <QPoint>

// Where the shelf grid puts its tiles: fixed 160 x 290 tiles in columns of
// 170 pixels, 20 pixels from the left and right edges, rows of 290 pixels
// under a top margin of 10 and over a bottom margin of 20. A row that the
// items do not fill stays blank on the right.
class ShelfGridGeometry {
public:
    static constexpr int TileWidth = 160;
    static constexpr int TileHeight = 290;
    static constexpr int ColumnWidth = 170;
    static constexpr int LeftMargin = 20;
    static constexpr int RightMargin = 20;
    static constexpr int TopMargin = 10;
    // The height of an empty grid: the two margins.
    static constexpr int EmptyHeight = 30;

    // count items in a grid `width` pixels wide; at least one column, however narrow.
    ShelfGridGeometry(int count, int width);

    int count() const { return items; }
    int columns() const { return columnCount; }
    int rows() const;
    // The blank cells that complete the last row.
    int blankCells() const;
    // The grid's height: the rows and the margins.
    int height() const;
    // The top-left corner of the item's tile.
    QPoint tilePosition(int index) const;
    // The items of the rows that meet the band [top, bottom) of the grid, as
    // [first, last); empty (first == last) when none does.
    void itemsIn(int top, int bottom, int* first, int* last) const;

private:
    int items;
    int gridWidth;
    int columnCount;
};
