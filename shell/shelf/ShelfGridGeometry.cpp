/*
 * Derives a column count once from the width, then computes rows, height, tile corners and visible
 * item ranges from it by integer arithmetic.
 */
#include "shell/shelf/ShelfGridGeometry.h"

#include <algorithm>

// Member order matters: columnCount is initialised from gridWidth, so gridWidth must stay declared
// before it.
ShelfGridGeometry::ShelfGridGeometry(int count, int width)
    : items(std::max(0, count)), gridWidth(std::max(0, width)), columnCount(std::max(1, gridWidth / ColumnWidth)) {}

int ShelfGridGeometry::rows() const { return (items + columnCount - 1) / columnCount; }

int ShelfGridGeometry::blankCells() const {
    const int rest = items % columnCount;
    return rest == 0 ? 0 : columnCount - rest;
}

int ShelfGridGeometry::height() const { return rows() * TileHeight + EmptyHeight; }

QPoint ShelfGridGeometry::tilePosition(int index) const {
    // The cells share the width inside the margins; a tile sits at the left of its cell.
    const int cellWidth = std::max(TileWidth, (gridWidth - LeftMargin - RightMargin) / columnCount);
    return {LeftMargin + (index % columnCount) * cellWidth, TopMargin + (index / columnCount) * TileHeight};
}

void ShelfGridGeometry::itemsIn(int top, int bottom, int* first, int* last) const {
    const int firstRow = std::max(0, (top - TopMargin) / TileHeight);
    // Rounds up because bottom is exclusive: bottom 300 gives (290 + 289) / 290 = 1, leaving out
    // the row starting at 300, while 301 gives 2.
    const int lastRow = std::min(rows(), (std::max(top, bottom) - TopMargin + TileHeight - 1) / TileHeight);
    *first = std::min(items, firstRow * columnCount);
    *last = std::max(*first, std::min(items, lastRow * columnCount));
}
