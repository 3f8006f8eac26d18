// Opening shelf items: books in reading windows, maps in mind-map windows,
// the add tile's file dialog; a registered window comes to the front instead
// of a second one.
#include "shell/shelf/FileShelfUIService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/system/SystemService.h"
#include "core/foundation/model/Book.h"
#include "core/parse/entry/BookDataService.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "library/cache/LibraryPathGuard.h"
#include "library/import/FileAddService.h"
#include "library/job/BookConfigLoadService.h"
#include "mindmap/window/MindDialogBuilder.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/window/dialog/ReaderDialogBuilder.h"
#include "reader/window/dialog/ReaderWidget.h"

#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QThreadPool>

#include <memory>

namespace {

// A download waiting (6) or running (8) is not started again by a second click.
bool isDownloading(const FileEntity* item) { return item->transferStatus == 6 || item->transferStatus == 8; }

}  // namespace

// The cases are tried in order and the first that fits ends the call: the add tile, an item not on
// this machine, a type with no window, a window already open, a map, a book still loading. Only
// what passes them all starts a settings job, and bookConfigLoadFinish opens the window from
// there. The clicked item gives just its id; the record used afterwards comes from the cache.
void FileShelfUIService::runReader(FileEntity* clicked) {
    hideRenamePopup();
    if (!clicked) return;
    const qint64 bookId = clicked->bookId;
    if (bookId == FileUIService::PlaceholderBookId) {
        // With 3 entries in GuestBookList a guest still gets the dialog, with 4 the message. A
        // signed-in user is not counted here.
        if (isGuest() && FileUIService::GuestBookList->size() >= 4) {
            hub->showMessage(QStringLiteral("注册/登录后才能添加更多图书!!"));
            return;
        }
        showFileDialog();
        return;
    }

    FileEntity* item = nullptr;
    // A signed-in user's items are all in FileEBookMap, the maps kept on this device too.
    if (bookId >= 0 || !isGuest()) {
        // The lookup takes an int, so the 64-bit id is narrowed first. An id without an entry
        // gives null, and the click does nothing.
        item = FileUIService::FileEBookMap->value(static_cast<int>(bookId));
        if (!item) return;
        if (item->isDownLoad == 0) {
            // In the cloud but not on this machine: fetched, then opened.
            if (item->isUpLoad == 1) {
                // Noted even when the transfer already runs, so a click during a download still
                // opens the item at its end. downLoadSuccess takes the id out and calls runReader;
                // downLoadFail only drops it.
                openAfterDownload.insert(bookId);
                if (!isDownloading(item)) downLoad(item);
                return;
            }
            const QString device = AppConfigService::getFromName(item->source);
            hub->showMessage(QStringLiteral("书没有上传，是在") + device + QStringLiteral("设备上添加的, 请到") + device
                             + QStringLiteral("设备上上传这本书!!"));
            return;
        }
    } else {
        item = FileUIService::GuestBookMap->value(static_cast<int>(bookId));
        if (!item) return;
    }

    const auto type = static_cast<FileType>(item->bookType);
    if (type != FileType::MindMap && type != FileType::Epub && type != FileType::Txt) {
        hub->showMessage(QStringLiteral("无法阅读的文件!!"));
        return;
    }
    // Asked before maps and books part ways, so a second click on either kind brings its window
    // forward.
    if (raiseOpenedReader(bookId)) return;
    if (type == FileType::MindMap) {
        qDebug() << " runReader openMind";
        openMind(item);
        return;
    }
    // The settings of this book are already loading: its window is on the way.
    if (pendingOpens.contains(bookId)) return;

    // An empty path is treated as unreadable before anything is allocated or marked as pending, so
    // a later click starts afresh.
    const QString path = LibraryPathGuard::bookFilePath(item->bookPath);
    if (path.isEmpty()) {
        hub->showMessage(QStringLiteral("无法阅读的文件!!"));
        return;
    }
    // The start-up's drawing would share the UI thread with the open from
    // here on; the book draws its own page's characters.
    ReaderInitService::stopWarmUpDrawing();
    if (!isGuest()) hub->saveRecentRead(item);
    // The job gets a Book filled from the item's values, not the shelf's own record. Book and
    // settings come back together in bookConfigLoadFinish.
    auto* book = new Book();
    book->bookId = QString::number(bookId).toStdString();
    book->path = path.toStdString();
    book->title = item->bookName.toStdString();
    book->bookType = BookDataService::getBookType(book->path);
    book->shelfId = book->bookId;
    auto* settings = new ConfigCoreService(hub->getUser()->userId, QString::number(bookId), pool);
    auto* job = new BookConfigLoadService(book, settings);
    connect(job, &BookConfigLoadService::bookConfigLoadFinish, this, &FileShelfUIService::bookConfigLoadFinish);
    // Set before the job starts and cleared in bookConfigLoadFinish. In between no window is
    // registered yet, so raiseOpenedReader could not stop a second click from starting a second
    // load.
    pendingOpens.insert(bookId);
    pool->start(job);
}

// Second half of runReader, run when the settings are loaded. The id was written into the Book as
// decimal text and is read back here to end the pending state. The user is fetched now, not
// carried over from the click. The config passes into a unique_ptr, so it must not be used here
// after the call to open.
void FileShelfUIService::bookConfigLoadFinish(Book* book, ConfigCoreService* config) {
    pendingOpens.remove(QString::fromStdString(book->bookId).toLongLong());
    const User* user = hub->getUser();
    const QString cacheFolder =
        AppConfigService::getBasePath() + SystemService::getSeparator() + AppConfigService::getBookCachePath();
    auto* parameters = new SDKParaInfo(user->userId, ReaderNetworkSettings::noteAppId(),
                                       ReaderNetworkSettings::noteAppKey(), user->userToken);
    ReaderWidget* reader = ReaderDialogBuilder::open(book, std::unique_ptr<ConfigCoreService>(config), hub,
                                                     hub->getUser(), parameters, cacheFolder, fontName, &fontFiles);
    reader->window()->setMinimumSize(1130, 600);
}

// A new map has the id -1 until it is added, so while a window is registered under -1 another call
// brings that one forward instead of making a second record.
void FileShelfUIService::newMind() {
    if (raiseOpenedReader(-1)) return;
    const QString userId = hub->getUser()->userId;
    auto* item = new FileEntity();
    item->userId = userId;
    if (isGuest()) {
        item->categoryId = -1;
    } else {
        // Any negative id means no category is selected and falls back to the default one; 0 and
        // above are kept, so 7 stays 7.
        const int current = hub->getCurrentCategoryId();
        item->categoryId = current < 0 ? Category::SystemDefaultCategoryId : current;
    }
    item->bookId = -1;
    item->bookName = QStringLiteral("Main Mind");
    // The user id and the current milliseconds keep names apart: user u7 at 1000 gives
    // u7_1000.mindz.
    item->bookPath = FileAddService::makeNewBookPath(
        userId + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".mindz"));
    item->bookType = static_cast<int>(FileType::MindMap);
    // On this machine but not in the cloud: with isDownLoad at 1, runReader goes past its download
    // branch.
    item->isUpLoad = 0;
    item->isDownLoad = 1;
    startMind(item, FileOperationStatus::NewFile);
}

void FileShelfUIService::openMind(FileEntity* item) {
    hub->saveRecentRead(item);
    startMind(item, FileOperationStatus::OpenFile);
}

// Shared end of newMind and openMind. An item that came from the cache stays the cache's and must
// not be deleted here, whatever the outcome.
void FileShelfUIService::startMind(FileEntity* item, FileOperationStatus status) {
    if (raiseOpenedReader(item->bookId)) {
        // A new map's item would otherwise pass to a window.
        if (status == FileOperationStatus::NewFile) delete item;
        return;
    }
    MindDialogBuilder::Services services;
    services.hub = hub;
    services.registry = this;
    services.pool = pool;
    services.fontName = fontName;
    MindDialogBuilder::open(item, status, LibraryPathGuard::bookFilePath(item->bookPath), services);
}

QList<long long> FileShelfUIService::openedReaderIds() const { return openedReaderMap.keys(); }

// True means a window was found and shown, and the caller has nothing left to open; an id without
// a window gives false.
bool FileShelfUIService::raiseOpenedReader(qint64 bookId) {
    QDialog* dialog = openedReaderMap.value(bookId);
    if (!dialog) return false;
    const Qt::WindowStates state = dialog->windowState();
    // The flags are compared whole. A window minimized from its maximized state carries both, and
    // showNormal would bring it back at its smaller size, so it has a branch of its own.
    if (state == Qt::WindowMinimized) {
        dialog->showNormal();
    } else if (state == (Qt::WindowMinimized | Qt::WindowMaximized)) {
        qDebug() << " runReader showMaximized bookId : " << bookId;
        dialog->showMaximized();
    } else {
        dialog->activateWindow();
        dialog->raise();
    }
    return true;
}
