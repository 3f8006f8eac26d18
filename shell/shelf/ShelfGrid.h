#pragma once

#include "app/foundation/record/FileEntity.h"

#include "app/foundation/widget/CommonWidget.h"
#include "shell/shelf/ShelfGridGeometry.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVector>

class QScrollArea;
class ShelfCoverCache;
class ShelfTile;

// The shelf's grid inside its scroll area. Only the rows near the viewport
// have tiles: scrolling binds the tiles that left it to the items that come
// in, and a redraw keeps the tile of every item still shown, so neither a
// scroll nor a redraw makes a screen of widgets. Covers come from the cover
// cache; the screens above and below are read ahead. UI thread.
class ShelfGrid : public CommonWidget {
    Q_OBJECT
public:
    ShelfGrid(const QString& fontFamily, QScrollArea* scroll, QWidget* parent = nullptr);

    // Shows the items (not owned) in as many columns as `width` holds.
    void showItems(const QList<FileEntity*>& items, int width);
    // Shows nothing; with deleteTiles the tiles go as well.
    void clear(bool deleteTiles);

    const ShelfGridGeometry& layoutGeometry() const { return grid; }
    // The tile now showing the item or the id; null when it has none.
    ShelfTile* tileOf(const FileEntity* item) const;
    ShelfTile* tileOf(int bookId) const;
    // The tiles now bound to an item.
    QList<ShelfTile*> boundTiles() const;
    // Every tile made so far, bound or spare.
    int tileCount() const { return tiles.size(); }
    ShelfCoverCache* coverCache() const { return covers; }

signals:
    // A new tile, for its signals to be connected.
    void tileCreated(ShelfTile* tile);

public slots:
    // Binds and places the tiles of the rows near the viewport (after a scroll).
    void updateVisible();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // With refresh, tiles that keep their item show its current state again.
    void place(bool refresh);
    ShelfTile* takeSpareTile(QList<ShelfTile*>* spare);
    ShelfTile* makeTile();
    // Makes spare tiles one at a time while the event loop is idle, up to
    // what scrolling binds, so that no scroll step has to make any.
    void growPool();
    int poolTarget() const;
    void coverArrived(const QString& coverPath);

    QString family;
    QScrollArea* scroll;
    ShelfCoverCache* covers;
    // Guarded, so that an item freed before the next redraw is skipped, not
    // read; in a vector, so that a guard costs no allocation of its own (a
    // list would allocate every one: a shelf of 100,000 books shows its first
    // screen after as many allocations).
    QVector<QPointer<FileEntity>> items;
    ShelfGridGeometry grid{0, 0};
    QList<ShelfTile*> tiles;
    QHash<const FileEntity*, ShelfTile*> bound;
    bool growing = false;
};
