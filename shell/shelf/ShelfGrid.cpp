/*
 * Shows a long list of items with few widgets. showItems() stores guarded pointers and sets the
 * height for the whole list, then place() binds tiles to the rows near the viewport; scrolling and
 * viewport resizes run place() again without refreshing the tiles that stay. The map of bound
 * tiles carries over from one pass to the next, and growPool() adds spare tiles between events.
 */
#include "shell/shelf/ShelfGrid.h"

#include "app/foundation/record/FileEntity.h"
#include "shell/shelf/ShelfCoverCache.h"
#include "shell/shelf/ShelfTile.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {
// The size is part of the cover cache's key, so reading ahead helps only a tile that asks for this
// same size.
const QSize CoverSize(150, 200);
}

ShelfGrid::ShelfGrid(const QString& fontFamily, QScrollArea* scroll, QWidget* parent)
    : CommonWidget(parent), family(fontFamily), scroll(scroll), covers(new ShelfCoverCache(this)) {
    setFixedHeight(ShelfGridGeometry::EmptyHeight);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ShelfGrid::updateVisible);
    // A taller viewport uncovers rows without moving the scroll bar, so its resizes are watched as
    // well.
    scroll->viewport()->installEventFilter(this);
    connect(covers, &ShelfCoverCache::coverReady, this, &ShelfGrid::coverArrived);
}

void ShelfGrid::showItems(const QList<FileEntity*>& shown, int width) {
    items.resize(shown.size());
    for (int index = 0; index < shown.size(); ++index) items[index] = shown.at(index);
    grid = ShelfGridGeometry(items.size(), width);
    setFixedHeight(grid.height());
    place(true);
}

void ShelfGrid::clear(bool deleteTiles) {
    items.clear();
    grid = ShelfGridGeometry(0, width());
    setFixedHeight(ShelfGridGeometry::EmptyHeight);
    bound.clear();
    for (ShelfTile* tile : tiles) {
        tile->bind(nullptr);
        if (deleteTiles) tile->deleteLater();
    }
    if (deleteTiles) tiles.clear();
}

ShelfTile* ShelfGrid::tileOf(const FileEntity* item) const { return bound.value(item); }

ShelfTile* ShelfGrid::tileOf(int bookId) const {
    // Searches bound tiles only, so an item far from the viewport gives null. The id is read
    // through the tile, not through the raw key.
    for (auto it = bound.constBegin(); it != bound.constEnd(); ++it)
        if (it.key() && it.value()->item() && it.value()->item()->bookId == bookId) return it.value();
    return nullptr;
}

QList<ShelfTile*> ShelfGrid::boundTiles() const { return bound.values(); }

ShelfTile* ShelfGrid::takeSpareTile(QList<ShelfTile*>* spare) {
    return spare->isEmpty() ? makeTile() : spare->takeLast();
}

ShelfTile* ShelfGrid::makeTile() {
    auto* tile = new ShelfTile(family, covers, this);
    tiles.append(tile);
    emit tileCreated(tile);
    return tile;
}

int ShelfGrid::poolTarget() const {
    // The rows of a screen, one partly shown, and one beyond each edge.
    const int rows = scroll->viewport()->height() / ShelfGridGeometry::TileHeight + 3;
    // With a viewport 2.5 tiles high and 4 columns, rows is 2 + 3 = 5 and the target 20, or 7 when
    // the shelf holds 7 items.
    return std::min(grid.count(), rows * grid.columns());
}

void ShelfGrid::growPool() {
    // Stays true while a timer is pending, so place() starts no second chain. The target is worked
    // out anew each turn: after clear() it is 0 and the chain ends.
    growing = tiles.size() < poolTarget();
    if (!growing) return;
    makeTile()->bind(nullptr);
    QTimer::singleShot(0, this, &ShelfGrid::growPool);
}

void ShelfGrid::updateVisible() { place(false); }

void ShelfGrid::place(bool refresh) {
    const int top = scroll->verticalScrollBar()->value();
    const int height = scroll->viewport()->height();
    // A row beyond each edge has its tiles already; a screen beyond each edge its covers.
    int first = 0;
    int last = 0;
    grid.itemsIn(top - ShelfGridGeometry::TileHeight, top + height + ShelfGridGeometry::TileHeight, &first, &last);

    QHash<const FileEntity*, ShelfTile*> kept;
    QList<int> unbound;
    for (int index = first; index < last; ++index) {
        const FileEntity* item = items.at(index).data();
        if (!item) continue;
        // Taking the entry out of the old map keeps the tile with its item, so a scroll leaves it
        // untouched.
        if (ShelfTile* tile = bound.take(item)) {
            // A redraw follows a change of the item: show it as it is now.
            if (refresh) tile->bind(items.at(index).data());
            kept.insert(item, tile);
        } else {
            unbound.append(index);
        }
    }
    QList<ShelfTile*> spare;
    for (ShelfTile* tile : tiles)
        if (!kept.key(tile)) spare.append(tile);
    for (int index : unbound) {
        FileEntity* item = items.at(index).data();
        ShelfTile* tile = takeSpareTile(&spare);
        tile->bind(item);
        kept.insert(item, tile);
    }
    for (ShelfTile* tile : spare)
        if (tile->item() || tile->isVisible()) tile->bind(nullptr);
    bound = kept;
    // Kept tiles are moved too, since a new list or column count can give the same item another
    // index.
    for (int index = first; index < last; ++index)
        if (ShelfTile* tile = bound.value(items.at(index).data())) tile->move(grid.tilePosition(index));

    if (!growing && tiles.size() < poolTarget()) {
        growing = true;
        QTimer::singleShot(0, this, &ShelfGrid::growPool);
    }

    int aheadFirst = 0;
    int aheadLast = 0;
    // Scrolled to 1000 with a height of 600, this covers 400 to 2200.
    grid.itemsIn(top - height, top + 2 * height, &aheadFirst, &aheadLast);
    for (int index = aheadFirst; index < aheadLast; ++index) {
        const FileEntity* item = items.at(index).data();
        if (item && !item->coverPath.isEmpty()) covers->prefetch(item->coverPath, CoverSize);
    }
}

void ShelfGrid::coverArrived(const QString& coverPath) {
    for (ShelfTile* tile : qAsConst(bound)) tile->refreshCover(coverPath);
}

bool ShelfGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll->viewport() && event->type() == QEvent::Resize) updateVisible();
    return CommonWidget::eventFilter(watched, event);
}
