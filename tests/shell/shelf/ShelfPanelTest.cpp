/*
 * Checks how the shelf pane turns cached items into tiles, and how it treats clicks, drags,
 * scrolling, resizing and open windows. The grid arithmetic is tested on its own, without a pane.
 * Tests that look at tiles first put items in the caches with cached(), then draw with
 * showUserFileShelf(), which takes a category id or, without one, lets the state of the fake hub
 * decide. Tiles are bound only to items near the visible rows, so tile(id) can be null for an item
 * further down. The last tests cover the list of open windows, which needs no items, and the
 * styling of the pane.
 */
#include "app/foundation/record/Category.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/LineEdit.h"
#include "shell/shelf/BookWholeWidget.h"
#include "shell/shelf/FileNameEidtService.h"
#include "shell/shelf/ShelfCoverCache.h"
#include "shell/shelf/ShelfGridGeometry.h"
#include "tests/shell/PolishCount.h"
#include "tests/shell/shelf/ShelfFixture.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Columns are the width divided by 170, at least one: 700 gives 4, while 100 and 0 both give 1.
// Each row adds 290 to a fixed margin of 30, so two rows make 2 * 290 + 30 = 610. Blank cells fill
// up the last row: 4 * 2 - 5 = 3.
TEST(ShelfGridGeometryTest, ColumnsRowsAndHeight) {
    struct Case {
        int count, width, columns, rows, blank, height;
    } cases[] = {
        {5, 700, 4, 2, 3, 610},  // four tiles, then one and three blank cells
        {0, 700, 4, 0, 0, 30},   // empty: the margins only
        {8, 700, 4, 2, 0, 610},  // a full last row has no blank cell
        {3, 100, 1, 3, 0, 900},  // narrower than a column: still one
        {2, 0, 1, 2, 0, 610},
    };
    for (const Case& c : cases) {
        const ShelfGridGeometry grid(c.count, c.width);
        EXPECT_EQ(grid.columns(), c.columns) << c.count << "@" << c.width;
        EXPECT_EQ(grid.rows(), c.rows) << c.count << "@" << c.width;
        EXPECT_EQ(grid.blankCells(), c.blank) << c.count << "@" << c.width;
        EXPECT_EQ(grid.height(), c.height) << c.count << "@" << c.width;
    }
    const ShelfGridGeometry grid(5, 700);
    EXPECT_EQ(grid.tilePosition(0), QPoint(20, 10));
    EXPECT_EQ(grid.tilePosition(3).y(), 10);
    // Index 4 is the first tile of the second row with four columns: back at x 20, and at y 10 +
    // 290 = 300.
    EXPECT_EQ(grid.tilePosition(4), QPoint(20, 300));
    int first = -1, last = -1;
    // The band from 300 to 400 touches only the second row, which holds the fifth item alone. The
    // last index is exclusive: 4 to 5 means item 4.
    grid.itemsIn(300, 400, &first, &last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 5);
}

using ShelfPanelTest = ShelfFixture;

// The order of precedence is guest, recent reads, default category, current category. Each row
// sets a later choice as well, so a changed order shows up as different ids: with everything
// selected, the default category would give 1 and category 3 would give 2 and 3, but recent reads
// give 3 alone.
TEST_F(ShelfPanelTest, ModeDecisionOrder) {
    // This id is static and outlives the test, so the two tests here that depend on it each set
    // their own value first.
    Category::SystemDefaultCategoryId = 7;
    cached(1, "in seven", 5, 7);
    cached(2, "in three", 5, 3);
    FileEntity* recent = cached(3, "recent", 5, 3);
    struct Case {
        const char* name;
        bool guest, recentSelected, defaultSelected;
        int current;
        bool recentEmpty;
        QList<int> shown;
        const char* hubCall;  // a mode the hub is asked to draw, or ""
    } cases[] = {
        {"guest", true, true, true, 3, false, {}, ""},
        {"recent selected", false, true, true, 3, false, {3}, ""},
        {"default selected", false, false, true, 3, false, {1}, ""},
        {"a category", false, false, false, 3, false, {2, 3}, ""},
        {"nothing, recent reads", false, false, false, -1, false, {}, "showUserRecentBookShelf"},
        {"nothing, no recent reads", false, false, false, -1, true, {}, "showDefaultCategoryBooks"},
    };
    for (const Case& c : cases) {
        // The guest row signs out, so every other row has to sign in again before it draws.
        c.guest ? signOut() : signIn();
        hub.recentSelected = c.recentSelected;
        hub.defaultCategorySelected = c.defaultSelected;
        hub.currentCategoryId = c.current;
        hub.recent = c.recentEmpty ? QList<FileEntity*>() : QList<FileEntity*>{recent};
        // Empties the grid so that ids left by the previous row cannot pass for this row's result.
        // The recorded calls are cleared after it, so that only calls made by showUserFileShelf()
        // are counted.
        shelf->clearBookShelf(false);
        hub.calls.clear();
        shelf->showUserFileShelf();
        if (c.guest) {
            // The guest shelf: the add tile alone.
            EXPECT_EQ(shownIds(), QList<int>{FileUIService::PlaceholderBookId}) << c.name;
        } else {
            // In the last two rows the pane hands the drawing to the hub. The fake hub only
            // records the call here, so the grid stays empty.
            EXPECT_EQ(shownIds(), c.shown) << c.name;
        }
        if (*c.hubCall) {
            EXPECT_EQ(hub.callsOf(c.hubCall).size(), 1) << c.name;
        }
    }
}

// Two kinds of missing category behave differently. A default id of -1 leaves the grid as it was,
// while asking for an id that has no items empties it down to the margins, 30 high.
TEST_F(ShelfPanelTest, DefaultCategoryAndMissingCategory) {
    cached(1, "one", 5, 2);
    shelf->showUserFileShelf(2);
    Category::SystemDefaultCategoryId = -1;
    shelf->showDefaultCategoryBooks();
    EXPECT_EQ(shownIds(), QList<int>{1});  // unchanged
    shelf->showUserFileShelf(99);
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_EQ(shelf->grid()->height(), 30);
}

// The search text is trimmed before it is matched, so "  Alpha " finds "Alpha" but not "alphabet".
// A search without hits changes only the result label, and a blank one also leaves the tiles
// alone; cancelling is what brings the whole category back.
TEST_F(ShelfPanelTest, SearchKeepsTilesWithoutHitsAndClearRestores) {
    cached(1, "Alpha", 5, 2);
    cached(2, "alphabet", 5, 2);
    cached(3, "Beta", 5, 2);
    // The search is cancelled without naming a category, so the restored list comes from the hub's
    // current one.
    hub.currentCategoryId = 2;
    shelf->showUserFileShelf();
    shelf->searchField()->setText("  Alpha ");
    shelf->runSeach();
    EXPECT_EQ(shownIds(), QList<int>{1});  // case-sensitive
    EXPECT_EQ(shelf->resultLabel()->text(), QStringLiteral(" 找到 1 条数据 !!"));
    shelf->runSeach(QStringLiteral("Gamma"));
    EXPECT_EQ(shownIds(), QList<int>{1});
    EXPECT_EQ(shelf->resultLabel()->text(), QStringLiteral("<font color='red'> 没有找到你要的结果 !! </font"));
    shelf->searchField()->setText("   ");
    shelf->runSeach();
    EXPECT_EQ(shownIds(), QList<int>{1});
    shelf->cancelFileSeach();
    EXPECT_TRUE(shelf->searchField()->text().isEmpty());
    EXPECT_TRUE(shelf->resultLabel()->text().isEmpty());
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
}

// Drawing an item also writes to it: where the label says it is not uploaded, the transfer state
// becomes 1, whatever it was before. For example, a local item in state 3 that is not in the cloud
// comes out as 1 with no progress bar. Cloud-only items keep their state, and in states 6 and 8
// they lose the download button, so a running transfer cannot be started twice from it.
TEST_F(ShelfPanelTest, TransferDisplayFollowsTheItemsState) {
    struct Case {
        const char* name;
        int isDownLoad, isUpLoad, state;
        bool download, upload, bar;
        const char* label;  // shown text, or "" when hidden
        int stateAfter;
    } cases[] = {
        {"cloud only", 0, 1, 0, true, false, false, "", 0},
        {"cloud only, download failed", 0, 1, 7, true, false, false, "下载失败", 7},
        {"cloud only, waiting", 0, 1, 6, false, false, false, "等待下载", 6},
        {"cloud only, downloading", 0, 1, 8, false, false, true, "", 8},
        {"nowhere", 0, 0, 0, false, false, false, "未上传", 1},
        {"local, not uploaded", 1, 0, 0, false, true, false, "", 0},
        {"local, upload failed", 1, 0, 4, false, false, false, "未上传", 1},
        {"local, waiting for upload", 1, 0, 2, false, false, false, "未上传", 1},
        {"local, uploading", 1, 0, 3, false, false, false, "未上传", 1},
        {"local and in the cloud", 1, 1, 0, false, false, false, "", 0},
        {"odd local flag", 2, 0, 0, false, false, false, "未上传", 1},
    };
    // Items of earlier rows stay in category 4 and are drawn again with each new one, so every row
    // needs an id of its own.
    int id = 100;
    for (const Case& c : cases) {
        FileEntity* item = cached(++id, c.name, 5, 4, c.isDownLoad, c.isUpLoad);
        item->transferStatus = c.state;
        shelf->showUserFileShelf(4);
        ShelfTile* shown = tile(id);
        ASSERT_TRUE(shown) << c.name;
        // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also
        // depend on whether its parents are on screen.
        EXPECT_EQ(!shown->downLoadButton()->isHidden(), c.download) << c.name;
        EXPECT_EQ(!shown->upLoadButton()->isHidden(), c.upload) << c.name;
        EXPECT_EQ(!shown->progressBar()->isHidden(), c.bar) << c.name;
        EXPECT_EQ(shown->statusLabel()->isHidden() ? QString() : shown->statusLabel()->text(), QString(c.label))
            << c.name;
        EXPECT_EQ(item->transferStatus, c.stateAfter) << c.name;
        if (c.download) {
            EXPECT_EQ(shown->downLoadButton()->toolTip(), QStringLiteral("点击下载云端电子书"));
        }
        if (c.upload) {
            EXPECT_EQ(shown->upLoadButton()->toolTip(), QStringLiteral("点击电子书上传到云端, 其它设备可下载"));
        }
    }
}

TEST_F(ShelfPanelTest, AddTileShowsItsPictureOnly) {
    cached(1, "book", 5, 2);
    QList<FileEntity*>* list = group(2);
    auto* placeholder = new FileEntity();
    placeholder->bookId = FileUIService::PlaceholderBookId;
    placeholder->isDownLoad = 0;
    placeholder->isUpLoad = 0;
    // The placeholder goes straight into the category's list, at its end, after the real book.
    list->append(placeholder);
    shelf->showUserFileShelf(2);
    ShelfTile* add = tile(FileUIService::PlaceholderBookId);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->shownPicture(), QStringLiteral(":/apppic/apppic/addBookThumbnail.png"));
    EXPECT_TRUE(add->nameLabel()->text().isEmpty());
    EXPECT_TRUE(add->statusLabel()->isHidden() && add->upLoadButton()->isHidden() && add->downLoadButton()->isHidden());
    // An ordinary item with both flags 0 would be marked 1 by the draw, as the "nowhere" row above
    // shows; the placeholder has to stay untouched.
    EXPECT_EQ(placeholder->transferStatus, 0);
    // A false result means there is no menu to open for this tile.
    EXPECT_FALSE(add->prepareMenu());
    int doubleClicks = 0;
    QObject::connect(add, &ShelfTile::nameDoubleClicked, [&] { ++doubleClicks; });
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(add->nameLabel(), &twice);
    EXPECT_EQ(doubleClicks, 0);
}

// The entry that deletes the local file, with the separator before it, appears only for an item
// that is on this machine: seven entries for the local book, five for the cloud-only one.
// prepareMenu() has to run before the menu is read, since it fills the menu from the item's
// current state.
TEST_F(ShelfPanelTest, MenuIsBuiltForTheItemWhenOpened) {
    cached(1, "local", 5, 2, 1, 1);
    cached(2, "cloud only", 5, 2, 0, 1);
    shelf->showUserFileShelf(2);
    auto texts = [](ShelfTile* shown) {
        QStringList list;
        for (QAction* action : shown->menu()->actions()) list << (action->isSeparator() ? "-" : action->text());
        return list;
    };
    ASSERT_TRUE(tile(1)->prepareMenu());
    EXPECT_EQ(texts(tile(1)), (QStringList{"修改书名", "复制电子书", "修改分类", "-", "全平台删除", "-", "删除本地文件"}));
    ASSERT_TRUE(tile(2)->prepareMenu());
    EXPECT_EQ(texts(tile(2)), (QStringList{"修改书名", "复制电子书", "修改分类", "-", "全平台删除"}));
    // Opening it twice does not pile up entries.
    tile(2)->prepareMenu();
    EXPECT_EQ(texts(tile(2)).size(), 5);
    // Renaming and changing the category are only hints in the menu: they show a message telling
    // the user to double-click the name or drag the book. Position 2 is the category entry;
    // separators count as positions too.
    tile(2)->menu()->actions().first()->trigger();
    tile(2)->menu()->actions().at(2)->trigger();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral(" 双击 书名 ！！"), QStringLiteral("拖动电子书到分类上，即可 !!")}));
}

// A cover that has no file, or whose path leads out of the library folder, gives way to the
// picture of the item's type. A mind map, type 4, shows its type picture even when a stored cover
// exists.
TEST_F(ShelfPanelTest, CoversLoadOffTheUiThreadAndFallBackToTheTypePicture) {
    const QString ownCover = storedCover("cover");
    struct Case {
        int type;
        QString coverPath;
        QString picture;
    } cases[] = {
        {5, ownCover, ownCover},
        {5, "reader/btp//" + md5("gone") + ".jpg", ":/apppic/apppic/epubThumbnail.png"},
        {6, "reader/btp//" + md5("gone") + ".png", ":/apppic/apppic/txtThumbnail.png"},
        {3, "", ":/apppic/apppic/defaultBookFace.png"},
        {4, ownCover, ":/apppic/apppic/mind.png"},
        {2, "", ":/apppic/apppic/typefaceThumbnail.png"},
        {5, "../../etc/passwd.jpg", ":/apppic/apppic/epubThumbnail.png"},
    };
    int id = 0;
    for (const Case& c : cases) cached(++id, "b", c.type, 2)->coverPath = c.coverPath;
    shelf->showUserFileShelf(2);
    // Covers are read on other threads, so the pictures are final only once these reads have
    // ended.
    shelf->grid()->coverCache()->waitForReads();
    id = 0;
    for (const Case& c : cases) {
        ShelfTile* shown = tile(++id);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->shownPicture(), c.picture) << id;
        // Each picture has the same size, whatever its source: the stored 300 x 400 cover is
        // scaled to half.
        EXPECT_EQ(shown->shownPixmap().size(), QSize(150, 200)) << id;
    }
    EXPECT_EQ(ShelfCoverCache::decodedOnUiThread(), 0);
}

// A name may contain markup, which must appear as typed. The label is therefore set to plain text,
// while the tooltip, where Qt would detect rich text by itself, gets the escaped name.
TEST_F(ShelfPanelTest, NamesAreElidedCentredAndShownAsPlainText) {
    const QString hostile = QStringLiteral("<b>x</b><img src=\"file:a.png\">");
    cached(1, hostile, 5, 2);
    cached(2, "Short", 5, 2);
    cached(3, QString(200, QLatin1Char('W')), 5, 2);
    shelf->showUserFileShelf(2);
    LabelWidget* name = tile(1)->nameLabel();
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), hostile);
    EXPECT_EQ(tile(1)->button()->toolTip(), hostile.toHtmlEscaped());
    EXPECT_TRUE(tile(2)->nameLabel()->alignment() & Qt::AlignHCenter);
    // A name too long for the label is aligned left and ends in an ellipsis (U+2026), while a
    // short one is centred and left whole.
    EXPECT_TRUE(tile(3)->nameLabel()->alignment() & Qt::AlignLeft);
    const QString elided = tile(3)->nameLabel()->text();
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(tile(3)->nameLabel()->font()).horizontalAdvance(elided), 420);
}

TEST_F(ShelfPanelTest, DragCarriesTheBookIdOnlyBeyondTheDragDistance) {
    FileEntity* item = cached(5, "dragged", 5, 2);
    shelf->showUserFileShelf(2);
    ShelfTile* shown = tile(5);
    QList<QMimeData*> dragged;
    // Replaces the real drag, whose exec() would block in a loop of its own until the drop. The
    // data is copied because the QDrag owns its mime data and takes it along when it is deleted.
    BookWholeWidget::setDragRunner([&](QDrag* drag) {
        auto* copy = new QMimeData;
        copy->setText(drag->mimeData()->text());
        copy->setProperty("bookId", drag->mimeData()->property("bookId"));
        dragged << copy;
        return Qt::MoveAction;
    });
    QSignalSpy clicks(shown, &ShelfTile::clicked);
    auto press = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown->button(), &event);
    };
    auto move = [&](QPoint at) {
        // A move event carries no button of its own; the left button is reported as held, which is
        // what marks the move as part of a drag.
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown->button(), &event);
    };
    auto release = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(shown->button(), &event);
    };
    const int distance = QApplication::startDragDistance();
    // A shaky click stays a click.
    press({50, 50});
    // One pixel short of the platform's drag distance, so the press and release still count as a
    // click.
    move({50 + distance - 1, 50});
    release({50 + distance - 1, 50});
    EXPECT_TRUE(dragged.isEmpty());
    EXPECT_EQ(clicks.count(), 1);
    // A real drag carries the id, with the name while there is no cover, and opens nothing.
    press({50, 50});
    move({50 + distance + 5, 60});
    release({50 + distance + 5, 60});
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_EQ(dragged.first()->property("bookId").toInt(), 5);
    EXPECT_EQ(dragged.first()->text(), item->bookName);
    // Still the one click from before: the release that ends a drag must not open the book.
    EXPECT_EQ(clicks.count(), 1);
    // The runner is static and the replacement refers to local variables, so the real one has to
    // be put back before the test returns.
    BookWholeWidget::setDragRunner([](QDrag* drag) { return drag->exec(Qt::MoveAction); });
    qDeleteAll(dragged);
}

// The number of tiles depends on the size of the viewport, not on the 2000 items. Tiles that
// scroll out of reach are bound to other items, so a ShelfTile pointer stays tied to its item only
// while that item is near the visible rows.
TEST_F(ShelfPanelTest, ScrollingBindsFewTilesAndRedrawsKeepThem) {
    for (int id = 1; id <= 2000; ++id) cached(id, QString::number(id), 5, 2);
    shelf->showUserFileShelf(2);
    ShelfGrid* grid = shelf->grid();
    const int made = grid->tileCount();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 60);
    ShelfTile* first = tile(1);
    ASSERT_TRUE(first);
    // Further down the tiles are bound again to other items.
    shelf->scrollArea()->verticalScrollBar()->setValue(290 * 100);
    EXPECT_FALSE(tile(1));
    const int columns = grid->layoutGeometry().columns();
    // Scrolled to 290 * 100, the view starts at row 100, whose first id is 100 * columns + 1, or
    // 501 with five columns.
    EXPECT_TRUE(tile(100 * columns + 1));
    // Mid-grid a row above the screen has tiles as well as a row below.
    EXPECT_LE(grid->tileCount(), made + 2 * columns);
    // A redraw of the same list keeps each item's tile.
    ShelfTile* kept = tile(100 * columns + 1);
    shelf->showUserFileShelf(2);
    EXPECT_EQ(tile(100 * columns + 1), kept);
    // Spare tiles are made while idle, for the rows of a screen, one partly
    // shown and one beyond each edge; scrolling on then makes none.
    const int rows = shelf->scrollArea()->viewport()->height() / ShelfGridGeometry::TileHeight + 3;
    // With a viewport 800 high, rows would be 800 / 290 + 3 = 5. The wait lets the idle work make
    // these tiles; counting earlier would take a pool that is still growing.
    ASSERT_TRUE(waitFor([&] { return grid->tileCount() >= rows * columns; }));
    const int pool = grid->tileCount();
    for (int screen = 1; screen <= 5; ++screen)
        shelf->scrollArea()->verticalScrollBar()->setValue(290 * 100 + screen * shelf->scrollArea()->viewport()->height());
    EXPECT_EQ(grid->tileCount(), pool);
}

// The signed-in user's grid follows the width of the pane, while the guest's keeps the columns it
// was drawn with.
TEST_F(ShelfPanelTest, ResizeRedrawsOnceForTheSignedInUserOnly) {
    for (int id = 1; id <= 5; ++id) cached(id, QString::number(id), 5, 2);
    // A redraw after a resize shows the category selected on the hub, so it has to be the one
    // drawn here.
    hub.currentCategoryId = 2;
    shelf->showUserFileShelf(2);
    for (int width = 900; width >= 700; width -= 10) splitter->resize(width, 800);
    QCoreApplication::processEvents();
    // The redraw can come after the resize events, so the test waits for the columns to match the
    // final width, such as 700 / 170 = 4.
    ASSERT_TRUE(waitFor([&] { return shelf->grid()->layoutGeometry().columns() == panel->width() / 170; }));
    EXPECT_EQ(shelf->scrollArea()->width(), panel->width());

    // The guest's grid keeps its columns.
    signOut();
    shelf->showUserFileShelf();
    const int columns = shelf->grid()->layoutGeometry().columns();
    splitter->resize(400, 800);
    // Nothing signals that a redraw did not happen, so a fixed pause gives a late one time to
    // show. At a width of 400 it would leave two columns.
    QTest::qWait(100);
    EXPECT_EQ(shelf->grid()->layoutGeometry().columns(), columns);
}

// forgetOpenedReader() only drops the entry and leaves the window alive, whereas
// removeCurrentOpenedReader() also gets rid of the window. Mixing them up would destroy a new map
// at the moment it gets its real id.
TEST_F(ShelfPanelTest, OpenWindowListRaisesForgetsAndRemoves) {
    EXPECT_FALSE(shelf->existOpenedFile());
    auto* reading = new QDialog;
    QPointer<QDialog> map = new QDialog;
    shelf->saveCurrentOpenedReader(3, reading);
    shelf->saveCurrentOpenedReader(-1, map);
    EXPECT_TRUE(shelf->existOpenedFile());
    // A new map moves to its real id without closing.
    shelf->forgetOpenedReader(-1);
    shelf->saveCurrentOpenedReader(9, map);
    // Windows are deleted through deferred deletion, which an ordinary processEvents() here would
    // not carry out. Forcing it now proves that forgetting the map queued no deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(map);
    EXPECT_EQ(shelf->openedReader(9), map.data());
    map->showMinimized();
    EXPECT_TRUE(shelf->raiseOpenedReader(9));
    EXPECT_FALSE(map->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(shelf->raiseOpenedReader(-1));
    // A QPointer turns null when its dialog is destroyed, so it can be tested after the deletion,
    // unlike the raw pointer.
    QPointer<QDialog> closing(reading);
    shelf->removeCurrentOpenedReader(3);
    shelf->removeCurrentOpenedReader(9);
    // An id that was never registered is ignored.
    shelf->removeCurrentOpenedReader(42);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing);
    EXPECT_FALSE(map);
    EXPECT_FALSE(shelf->existOpenedFile());
}

// Each part of the pane is styled once: one restyled after it was put in the
// styled pane would be polished again with all it holds.
class ShelfPanelStyleTest : public ShelfFixture {
protected:
    // Being a member, it is in place before SetUp() builds the pane, so the counts include the
    // first polish of each part.
    PolishCount::Installed polishes;
};

TEST_F(ShelfPanelStyleTest, EveryPartIsPolishedOnceUpToItsFirstShow) {
    // Shows that polishes are being counted at all; without this, the empty result below would
    // also pass with a counter that saw nothing.
    EXPECT_GT(polishes->counts.value(panel->findChild<LineEdit*>()), 0);
    EXPECT_EQ(polishes->polishedAgain(panel), "");
}
