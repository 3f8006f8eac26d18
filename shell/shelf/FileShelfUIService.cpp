/*
 * Builds the shelf panel, fills its grid with lists of items and keeps the register of open
 * reading and mind-map windows. showUserFileShelf chooses the list from the signed-in state and
 * the hub's selection, and makeBookShelf hands a list to the grid. Tiles answer through signals
 * that connectTile wires to the slots here. initFileShelfWidget has to come first, because
 * listing, searching and resizing work on the widgets it makes. A resize of the panel sets the
 * scroll area's height at once but redraws the grid only after a short timer. The window register
 * is keyed by book id, so it has to follow when a map's id changes.
 */
#include "shell/shelf/FileShelfUIService.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/IconTextButton.h"
#include "app/foundation/widget/LabelHoverWidget.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/widget/SeachUIService.h"
#include "app/foundation/widget/StyleSheet.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "library/cache/FileUIService.h"
#include "library/import/BookGuestBookService.h"
#include "mindmap/window/MindWidget.h"
#include "shell/settings/SiteAddress.h"
#include "shell/shelf/FileNameEidtService.h"
#include "shell/shelf/ShelfGrid.h"
#include "shell/shelf/ShelfPlainGround.h"
#include "shell/shelf/ShelfTile.h"

#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QtDebug>

namespace {
// A splitter drag sends a resize per pixel; the grid follows once it pauses.
constexpr int ResizeSettleMs = 30;

// Sized in pixels, not points, so the text keeps its proportion to the fixed pixel sizes of the
// title row, such as 13 in a button 30 high, whatever the screen's DPI.
QFont pixelFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// The panel's sheets, each set on its widget as it is made, before its
// children: set on the built panel, each would restyle its whole tree.
const QString PanelSheet = QStringLiteral(
    " QWidget { background:#EEEEF3;  border:0px;   border-radius:0px; border-bottom-right-radius: 5px; }");
const QString TitleSheet = QStringLiteral(" QWidget { background:#EEEEF3;  border:0px;  border-radius:0px; }");
const QString ScrollSheet = QStringLiteral(
    " QScrollArea { background:#EEEEF3;  border:0px;  border-radius:0px; border-bottom-right-radius: 5px;   }");
const QString SearchSheet =
    QStringLiteral(" QLineEdit { background:#F6F6F6;  border:1px solid #D5D5D5;  border-radius:12px; }");
const QString GridSheet =
    QStringLiteral("QWidget { background:transparent; border-image:none; border-bottom-right-radius: 5px; } ");
// The largest corner radius of the sheets above.
constexpr int GroundRadius = 5;
}  // namespace

// Only the search helper and the timer are made here; the panel and its children wait for
// initFileShelfWidget.
FileShelfUIService::FileShelfUIService(AppService* appService, MainWindowHandler* hub)
    : pool(appService->getQThreadPool()),
      appService(appService),
      hub(hub),
      fontName(appService->getFontName()),
      seachUIService(new SeachUIService(this)),
      resizeTimer(new QTimer(this)) {
    // Each start() sets the wait back to its full length, so a drag ends in one redraw: resizes at
    // 0, 10 and 20 ms give a single resizeShelf at about 50 ms.
    resizeTimer->setSingleShot(true);
    resizeTimer->setInterval(ResizeSettleMs);
    connect(resizeTimer, &QTimer::timeout, this, &FileShelfUIService::resizeShelf);
}

FileShelfUIService::~FileShelfUIService() = default;

// The splitter owns the panel, and the panel what is built inside it. The title row is made before
// the scroll area, whose height depends on it.
QWidget* FileShelfUIService::initFileShelfWidget(QSplitter* splitter) {
    panel = new QWidget(splitter);
    panel->setStyleSheet(PanelSheet);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panel->installEventFilter(this);
    // A redraw still pending when the window goes has no grid to draw.
    connect(panel, &QObject::destroyed, resizeTimer, &QTimer::stop);

    contentTitle = makeContentAreaTitle();
    layout->addWidget(contentTitle, 0, 0);
    scroll = new QScrollArea(panel);
    scroll->setStyleSheet(ScrollSheet);
    layout->addWidget(scroll, 1, 0, Qt::AlignTop);
    // First height, taken from the main window: 800 high with a title bar of 40 and this row of 50
    // leaves 710. Later heights come from the panel itself, in bookShelfResize.
    scroll->setFixedHeight(hub->getMainWindowSize().height() - hub->getTitleHeight() - contentTitle->height());
    // This hides the bars only; the content can still be scrolled.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMouseTracking(true);
    scroll->setWidgetResizable(true);
    // Their grounds are filled at every scroll step.
    auto* ground = new ShelfPlainGround(GroundRadius, panel);
    for (QWidget* plain : {panel, static_cast<QWidget*>(scroll), scroll->viewport()}) ground->watch(plain);

    // Made where the scroll area puts it: moved there with its sheet, it
    // would be restyled.
    shelfGrid = new ShelfGrid(fontName, scroll, scroll->viewport());
    shelfGrid->setStyleSheet(GridSheet);
    // Connected before the first list is shown, so no tile is created without its slots.
    connect(shelfGrid, &ShelfGrid::tileCreated, this, &FileShelfUIService::connectTile);
    scroll->setWidget(shelfGrid);

    // Made last because it works on the grid. Until then the pointer is what hideRenamePopup
    // tests.
    fileNameEidt = new FileNameEidtService(hub, shelfGrid, this);
    return panel;
}

QWidget* FileShelfUIService::makeContentAreaTitle() {
    auto* title = new QWidget(panel);
    title->setStyleSheet(TitleSheet);
    title->setFixedHeight(50);
    auto* layout = new QHBoxLayout(title);
    layout->setSpacing(10);
    layout->setContentsMargins(10, 0, 10, 0);
    const QFont font = pixelFont(fontName, 13);
    const QString green = QStringLiteral(" QPushButton { background:#2EBE60;  border:0px;  border-radius:3px; color:#FFF; }");
    // One entry describes one button, and the loop below builds them in this order. The slot has
    // to be a member of this class that takes no arguments.
    struct Entry {
        QString text;
        QSize size;
        QString icon;
        QString style;
        void (FileShelfUIService::*slot)();
    };
    const Entry entries[] = {
        {QStringLiteral("网上找书"), QSize(100, 30), QStringLiteral(":/apppic/apppic/webbook.png"), green,
         &FileShelfUIService::openWeb},
        {QStringLiteral("本机电子书"), QSize(110, 30), QStringLiteral(":/apppic/apppic/addLocalBook.png"), green,
         &FileShelfUIService::showFileDialog},
        {QStringLiteral("新建思维导图"), QSize(124, 30), QStringLiteral(":/apppic/apppic/newMind.png"),
         QStringLiteral(" QPushButton { background:#6A77A8;  border:0px;  border-radius:3px; color:#FFF; }"),
         &FileShelfUIService::newMind},
    };
    for (const Entry& entry : entries) {
        // Made in the row: moved into it once built, each would be restyled.
        IconTextButton button = Button::makeRightTextToolButton(entry.size, QString(), QString(),
                                                                Qt::AlignHCenter | Qt::AlignVCenter, title);
        button.iconLabel->setPixmap(PixmapService::makeScaledPixmap(entry.icon));
        button.iconLabel->setStyleSheet(" QLabel { background:transparent;  border:0px;  border-radius:0px; }");
        button.textLabel->setText(entry.text);
        button.textLabel->setFont(font);
        button.textLabel->setStyleSheet(
            " QLabel { background:transparent;  border:0px;  border-radius:0px; color:#FFF; }");
        button.button->setStyleSheet(entry.style);
        connect(button.button, &QPushButton::clicked, this, entry.slot);
        layout->addWidget(button.button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the buttons at the left and the result text
    // and search field at the right.
    layout->addStretch();
    seachResultLabel = new QLabel(title);
    // The slots are passed as text and looked up at run time: after a rename this would still
    // compile, but the field would no longer reach them. The empty brackets pick the runSeach
    // without a parameter.
    seachLineEdit = seachUIService->makeFileSeachLineEdit(QSize(200, 24), QStringLiteral("输入关键字，回车开始"),
                                                          SLOT(runSeach()), SLOT(cancelFileSeach()),
                                                          pixelFont(fontName, 12), title);
    seachLineEdit->setStyleSheet(SearchSheet);
    seachLineEdit->clearFocus();
    seachResultLabel->setFont(pixelFont(fontName, 12));
    layout->addWidget(seachResultLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(seachLineEdit, 0, Qt::AlignRight | Qt::AlignVCenter);
    return title;
}

// Covers the five widgets that carry one of the panel's sheets; the buttons and labels of the
// title row keep the sheets they were built with.
void FileShelfUIService::updateTheme() {
    StyleSheet::apply(contentTitle, TitleSheet);
    StyleSheet::apply(panel, PanelSheet);
    StyleSheet::apply(scroll, ScrollSheet);
    StyleSheet::apply(seachLineEdit, SearchSheet);
    StyleSheet::apply(shelfGrid, GridSheet);
}

// Opens the way for bookShelfResize. toUnLoginUI leaves the flag set, and after that the isGuest
// test is what holds a guest back.
void FileShelfUIService::toLoginUI() { isLoginUI = true; }

void FileShelfUIService::toUnLoginUI() {}

// The grid is emptied before the cache, so no tile is still showing an item when the cache is
// cleared.
void FileShelfUIService::clear() {
    clearBookShelf(true);
    FileUIService::clear();
}

// May run before the panel is built; without a grid there is nothing to clear.
void FileShelfUIService::clearBookShelf(bool deleteTiles) {
    if (shelfGrid) shelfGrid->clear(deleteTiles);
}

void FileShelfUIService::clearFileSeachLineEditFocus() { seachLineEdit->clearFocus(); }

ShelfTile* FileShelfUIService::tileOf(int bookId) const { return shelfGrid->tileOf(bookId); }

// Runs once for each tile the grid creates. A second call for the same tile would double the
// connections, and one click would then act twice.
void FileShelfUIService::connectTile(ShelfTile* tile) {
    connect(tile, &ShelfTile::clicked, this, &FileShelfUIService::tileClicked);
    connect(tile, &ShelfTile::nameDoubleClicked, this, &FileShelfUIService::fileNameDoubleClick);
    connect(tile, &ShelfTile::upLoadClicked, this, &FileShelfUIService::upLoad);
    connect(tile, &ShelfTile::downLoadClicked, this, &FileShelfUIService::downLoad);
    connect(tile, &ShelfTile::renameHintWanted, this, &FileShelfUIService::modifyFileName);
    connect(tile, &ShelfTile::categoryHintWanted, this, &FileShelfUIService::modifyBookCategory);
    connect(tile, &ShelfTile::copyWanted, this, &FileShelfUIService::copyFile);
    connect(tile, &ShelfTile::deleteWanted, this, &FileShelfUIService::deleteBook);
    connect(tile, &ShelfTile::deleteLocalWanted, this, &FileShelfUIService::deleteLocalBook);
}

// Worked out from the hub's user at each call, so signing in or out needs no update here.
bool FileShelfUIService::isGuest() const { return hub->getUser()->userId == User::NoneLoginUserId; }

void FileShelfUIService::hideRenamePopup() {
    if (fileNameEidt) fileNameEidt->hide();
}

// Null for an id not in the signed-in user's cache; upLoad and downLoad turn back on that.
FileEntity* FileShelfUIService::userItem(int bookId) { return FileUIService::FileEBookMap->value(bookId); }

// A null list counts as an empty one. The width is read at the moment of the call, so a changed
// width reaches the grid only by showing the list again.
void FileShelfUIService::makeBookShelf(QList<FileEntity*>* list) {
    shelfGrid->showItems(list ? *list : QList<FileEntity*>(), scroll->width());
}

void FileShelfUIService::makeUserBookShelf(int categoryId) {
    // A category without a cached list shows an empty grid.
    makeBookShelf(FileUIService::FileEBookCategoryGroupMap->value(categoryId));
}

// The guest books are loaded anew at each showing, before the list goes to the grid.
void FileShelfUIService::showGuestFiles() {
    hideRenamePopup();
    BookGuestBookService().loadGuestBook();
    makeBookShelf(FileUIService::GuestBookList);
}

void FileShelfUIService::showUserRecentBookShelf() {
    hideRenamePopup();
    makeBookShelf(hub->getRecentBookList());
}

void FileShelfUIService::showDefaultCategoryBooks() {
    hideRenamePopup();
    // At -1 there is no default category to list, and the grid keeps what it shows.
    if (Category::SystemDefaultCategoryId != -1) makeUserBookShelf(Category::SystemDefaultCategoryId);
}

void FileShelfUIService::showUserFileShelf(int categoryId) {
    hideRenamePopup();
    makeUserBookShelf(categoryId);
}

// Redraws whichever view is selected, for instance after a download. The order of the tests
// decides: with the recent entry selected and a current category id of 5, the recent list is
// shown.
void FileShelfUIService::showUserFileShelf() {
    if (isGuest()) {
        showGuestFiles();
    } else if (hub->recentReadISSelected()) {
        showUserRecentBookShelf();
    } else if (hub->defaultCategoryISSelected()) {
        showDefaultCategoryBooks();
    } else if (const int id = hub->getCurrentCategoryId(); id >= 0) {
        showUserFileShelf(id);
    } else {
        // Nothing selected: the hub also marks the entry it draws in the left panel.
        QList<FileEntity*>* recent = hub->getRecentBookList();
        if (recent && !recent->isEmpty()) hub->showUserRecentBookShelf();
        else hub->showDefaultCategoryBooks();
    }
}

// Text of nothing but spaces starts no search, and both the grid and the last result text stay.
void FileShelfUIService::runSeach() {
    const QString text = seachLineEdit->text().trimmed();
    if (!text.isEmpty()) runSeach(text);
}

// Without a hit only the label changes and the grid keeps its tiles, so the rename popup is hidden
// just when the tiles are about to be replaced.
void FileShelfUIService::runSeach(const QString& text) {
    QList<FileEntity*>* found = FileUIService::seachByKeyword(text);
    if (!found || found->isEmpty()) {
        seachResultLabel->setText(QStringLiteral("<font color='red'> 没有找到你要的结果 !! </font"));
        return;
    }
    seachResultLabel->setText(QStringLiteral(" 找到 ") + QString::number(found->size()) + QStringLiteral(" 条数据 !!"));
    hideRenamePopup();
    makeBookShelf(found);
}

// A search changes the grid but not the hub's selection, so showing the selected view again is
// enough to undo it.
void FileShelfUIService::cancelFileSeach() {
    seachLineEdit->clear();
    seachResultLabel->clear();
    showUserFileShelf();
}

void FileShelfUIService::openWeb() {
    const QUrl page = SiteAddress::page(QStringLiteral("/books.html"));
    if (page.isValid()) QDesktopServices::openUrl(page);
}

// Only watches: returning false lets the panel handle each event itself as well.
bool FileShelfUIService::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel) {
        if (event->type() == QEvent::WindowStateChange)
            qDebug() << "FileShelfUIService::eventFilter ::  WindowStateChange ";
        else if (event->type() == QEvent::Resize)
            bookShelfResize(static_cast<QResizeEvent*>(event)->size());
    }
    return false;
}

// A panel 760 high with its title of 50 gives the scroll area 710 at once, while the grid waits
// for the timer. For a guest, or before toLoginUI, nothing is changed.
void FileShelfUIService::bookShelfResize(const QSize& size) {
    if (isGuest() || !isLoginUI) return;
    // Only the height is fixed: a fixed width would become the pane's minimum,
    // and the splitter could never make the pane narrower again.
    scroll->setFixedHeight(size.height() - contentTitle->height());
    resizeTimer->start();
}

// Goes straight to the grid and not through the show methods, which would also hide the rename
// popup.
void FileShelfUIService::resizeShelf() {
    if (hub->recentReadISSelected()) makeBookShelf(hub->getRecentBookList());
    else if (const int id = hub->getCurrentCategoryId(); id >= 0) makeUserBookShelf(id);
}

void FileShelfUIService::tileClicked(FileEntity* item) {
    hideRenamePopup();
    runReader(item);
}

// The label comes from the tile the grid holds for this id now, not from the widget in the signal;
// without such a tile the popup is given null.
void FileShelfUIService::fileNameDoubleClick(long long bookId, QWidget*, QMouseEvent*) {
    ShelfTile* tile = shelfGrid->tileOf(static_cast<int>(bookId));
    fileNameEidt->show(tile ? tile->nameLabel() : nullptr, bookId);
}

bool FileShelfUIService::existOpenedFile() const { return !openedReaderMap.isEmpty(); }

// From here on raiseOpenedReader finds the window under this id. An entry already there is
// replaced, and its dialog is not deleted.
void FileShelfUIService::saveCurrentOpenedReader(qint64 bookId, QDialog* dialog) {
    openedReaderMap.insert(bookId, dialog);
}

// The entry goes at once, the dialog only when control is back in the event loop, so code of the
// dialog still running can finish. An unknown id does nothing.
void FileShelfUIService::removeCurrentOpenedReader(qint64 bookId) {
    if (QDialog* dialog = openedReaderMap.take(bookId)) dialog->deleteLater();
}

// Drops the entry alone; unlike removeCurrentOpenedReader it leaves the dialog alive.
void FileShelfUIService::forgetOpenedReader(long long bookId) { openedReaderMap.remove(bookId); }

QDialog* FileShelfUIService::openedReader(qint64 bookId) const { return openedReaderMap.value(bookId); }

// Moves windows to the present id of their map. One listed under -3 whose map now has the id 57
// moves to 57, so a click on that tile raises it instead of opening a second window.
void FileShelfUIService::relistOpenedMaps() {
    // The loop runs over a copy, because it removes and inserts entries in the register itself.
    const QMap<qint64, QDialog*> listed = openedReaderMap;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        MindWidget* window = it.value() ? it.value()->findChild<MindWidget*>() : nullptr;
        // Only a window on a shelf item: a map taken back as new is listed under its former id until its add.
        FileEntity* map = window ? window->getFileEntity() : nullptr;
        // An id that already has a window is left alone, since inserting there would push that
        // window out of the register.
        if (!map || !isOnShelf(map) || map->bookId == it.key() || openedReaderMap.contains(map->bookId)) continue;
        openedReaderMap.remove(it.key());
        openedReaderMap.insert(map->bookId, it.value());
    }
}

void FileShelfUIService::holdItem(FileEntity* item) { FileUIService::hold(item); }

void FileShelfUIService::releaseItem(FileEntity* item) { FileUIService::release(item); }

// relistOpenedMaps uses this to pass over maps that are not on the shelf.
bool FileShelfUIService::isOnShelf(const FileEntity* item) const { return FileUIService::isCached(item); }
