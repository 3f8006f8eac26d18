// Uploads and downloads started from the tiles, and what the tiles show of them.
#include "shell/shelf/FileShelfUIService.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
#include "hub/MainWindowHandler.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "app/foundation/util/FileMD5Service.h"
#include "library/cache/LibraryPathGuard.h"
#include "library/import/FileAddService.h"
#include "library/request/FileEntityService.h"
#include "library/transfer/BookDownLoadService.h"
#include "library/transfer/FileExistService.h"
#include "library/transfer/FileStorageService.h"
#include "library/transfer/FileUpLoadService.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/window/MindWidget.h"
#include "shell/shelf/ShelfGrid.h"
#include "shell/shelf/ShelfTile.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QThreadPool>

namespace {
// A running transfer never shows less than this.
constexpr float MinimumPercent = 20.0f;
}  // namespace

void FileShelfUIService::setTransferStatus(FileEntity* book, int status) {
    book->transferStatus = status;
    updateBookUploadDownloadStatusByBook(book);
}

void FileShelfUIService::updateBookUploadDownloadStatusByBook(FileEntity* book) {
    if (ShelfTile* tile = shelfGrid->tileOf(book)) tile->showStatus();
}

void FileShelfUIService::upLoad(FileEntity* book) {
    if (isGuest()) {
        hub->showMessage(QStringLiteral("注册/登录后才能上传图书到云端，实现多端同步!!"));
        hub->showLoginDialog();
        return;
    }
    FileEntity* item = book ? userItem(book->bookId) : nullptr;
    if (!item) return;
    User* user = hub->getUser();
    // The storage figures come with the user-info sync; until then there is nothing to check against.
    if (user->usedSize == 0 && user->totalSize == 0) return;
    auto* check = new FileStorageService(user->userToken, item);
    check->setAutoDelete(false);
    connect(check, &FileStorageService::finish, this, &FileShelfUIService::upLoadCheckFinish);
    connect(check, &FileStorageService::fail, this, &FileShelfUIService::upLoadCheckFail);
    // A failed check gives the button back, for another try.
    connect(check, &FileStorageService::fail, this, [this, item] {
        if (ShelfTile* tile = shelfGrid->tileOf(item)) tile->upLoadButton()->show();
    });
    holdUntil(item, check, &FileStorageService::finish, &FileStorageService::fail);
    pool->start(check);
    if (ShelfTile* tile = shelfGrid->tileOf(item)) tile->upLoadButton()->hide();
}

void FileShelfUIService::upLoadCheckFinish(bool enough, FileEntity* book) {
    if (enough) {
        uploadFile(book);
        return;
    }
    if (ShelfTile* tile = shelfGrid->tileOf(book)) tile->upLoadButton()->show();
    hub->showMessage(QStringLiteral("没有足够的存储空间, 请登录网站扩容或者点扩容按钮!!"));
}

void FileShelfUIService::upLoadCheckFail(QString message) { hub->showMessage(message); }

void FileShelfUIService::uploadFile(FileEntity* book) {
    if (!book) return;
    // A map kept on this device goes to the server first, and up after that.
    if (FileUIService::isGuestBookId(book->bookId)) {
        if (!isGuest()) addKeptMap(book);
        return;
    }
    setTransferStatus(book, 2);
    if (book->bookType != static_cast<int>(FileType::MindMap)) {
        startUpload(book, QString());
        return;
    }
    // A map keeps its name across saves: before its file replaces the cloud
    // copy, that copy must still be the one this device started from.
    const QString local = FileMD5Service().md5file(FileUIService::libraryFilePath(book));
    auto* check = new FileExistService(hub->getUser()->userToken, book, FileExistService::Ask::Held);
    check->setAutoDelete(false);
    connect(check, &FileExistService::fileExist, this, [this, book, local](SevenFile stored, FileEntity*) {
        const QString cloud = stored.sevenFileHash;
        if (!book->baseHash.isEmpty() && cloud != book->baseHash && cloud != local) keepBothVersions(book);
        else startUpload(book, local);
    });
    connect(check, &FileExistService::fileNotExist, this,
            [this, book, local](QString, FileEntity*) { startUpload(book, local); });
    connect(check, &FileExistService::error, this, &FileShelfUIService::upLoadFail);
    holdUntil(book, check, &FileExistService::fileExist, &FileExistService::fileNotExist, &FileExistService::error);
    pool->start(check);
}

void FileShelfUIService::startUpload(FileEntity* book, const QString& uploadedHash) {
    auto* upload = new FileUpLoadService(hub->getUser());
    connect(upload, &FileUpLoadService::success, this, &FileShelfUIService::uploadFileSuccess);
    connect(upload, &FileUpLoadService::progress, this, &FileShelfUIService::upLoadProgress);
    connect(upload, &FileUpLoadService::fail, this, &FileShelfUIService::upLoadFail);
    // It ends with exactly one of the two.
    connect(upload, &FileUpLoadService::success, upload, &QObject::deleteLater);
    connect(upload, &FileUpLoadService::fail, upload, &QObject::deleteLater);
    holdUntil(book, upload, &FileUpLoadService::success, &FileUpLoadService::fail);
    // The store cannot know a map's name from its content: a saved map always goes up.
    if (book->bookType != static_cast<int>(FileType::MindMap)) {
        upload->upLoadFile(book);
        return;
    }
    // The uploaded copy is the one this device's file now starts from.
    connect(upload, &FileUpLoadService::success, this, [uploadedHash](FileEntity* map) {
        map->baseHash = uploadedHash;
        FileEntityService::updateBook(map);
    });
    upload->forceUpLoadFile(book);
}

void FileShelfUIService::keepBothVersions(FileEntity* map) {
    setTransferStatus(map, 0);
    // This device's version becomes a map of its own, under a new file name.
    const QString fileName = hub->getUser()->userId + QLatin1Char('_')
                             + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".mindz");
    const QString from = FileUIService::libraryFilePath(map);
    const QString to = LibraryPathGuard::bookFilePath(fileName);
    // Written anew: the archive's entry is named after the archive.
    MindNodeService tree(nullptr);
    if (from.isEmpty() || to.isEmpty() || !MindNodeFileService(from, tree.getMindNodeRoot()).parse(nullptr)
        || !MindNodeFileService(to, tree.getMindNodeRoot()).saveToFile()) {
        hub->showMessage(MindWidget::uploadFailureMessage(QStringLiteral("云端的版本在其它设备上改过, 本机的版本无法另存")));
        return;
    }
    FileEntity copy;
    copy.categoryId = map->categoryId;
    copy.bookName = map->bookName + QStringLiteral(" (本机)");
    copy.bookPath = FileAddService::makeNewBookPath(fileName);
    copy.bookType = map->bookType;
    FileEntity* kept = keepMapOnThisDevice(&copy);
    // The cloud's version stays under the map's name, fetched when it opens next.
    map->isUpLoad = 1;
    map->isDownLoad = 0;
    FileEntityService::updateBook(map);
    // Its open window goes on with this device's version.
    if (QDialog* dialog = openedReaderMap.value(map->bookId)) {
        if (MindWidget* window = dialog->findChild<MindWidget*>()) window->continueAsMap(kept, to);
    }
    showUserFileShelf();
    hub->showMessage(QStringLiteral("“") + map->bookName + QStringLiteral("”在其它设备上改过: 云端的版本留在原处, 打开时下载; 本机的版本另存为“")
                     + kept->bookName + QStringLiteral("”"));
    addKeptMap(kept);
}

void FileShelfUIService::upLoadProgress(qint64 done, qint64 total, FileEntity* book) {
    book->transferStatus = 3;
    updateProgress(done, total, book);
}

void FileShelfUIService::uploadFileSuccess(FileEntity* book) {
    setTransferStatus(book, 0);
    if (ShelfTile* tile = shelfGrid->tileOf(book)) tile->progressBar()->hide();
    hub->updateUserStoreInfo();
}

void FileShelfUIService::upLoadFail(FileEntity* book, QString message) {
    book->transferStatus = 4;
    if (ShelfTile* tile = shelfGrid->tileOf(book)) tile->showTransferFailed();
    const bool map = book->bookType == static_cast<int>(FileType::MindMap);
    hub->showMessage(map ? MindWidget::uploadFailureMessage(message) : message);
}

void FileShelfUIService::downLoad(FileEntity* book) {
    FileEntity* item = book ? userItem(book->bookId) : nullptr;
    if (!item) return;
    if (ShelfTile* tile = shelfGrid->tileOf(item)) tile->downLoadButton()->hide();
    setTransferStatus(item, 6);
    downLoadBookService(item);
}

void FileShelfUIService::downLoadBookService(FileEntity* book) {
    BookDownLoadService::ContentCheck readable;
    // A map's file replaces this device's copy only when it reads as a map.
    if (book->bookType == static_cast<int>(FileType::MindMap)) {
        readable = [](const QString& path) {
            MindNodeService tree(nullptr);
            return MindNodeFileService(path, tree.getMindNodeRoot()).parse(nullptr);
        };
    }
    auto* job = new BookDownLoadService(book, readable);
    job->setAutoDelete(false);
    connect(job, &BookDownLoadService::downLoadProgress, this, &FileShelfUIService::downLoadProgress);
    connect(job, &BookDownLoadService::downLoadSuccess, this, &FileShelfUIService::downLoadSuccess);
    connect(job, &BookDownLoadService::downLoadFail, this, &FileShelfUIService::downLoadFail);
    connect(job, &BookDownLoadService::downLoadUnreadable, this, &FileShelfUIService::downLoadUnreadable);
    holdUntil(book, job, &BookDownLoadService::downLoadSuccess, &BookDownLoadService::downLoadFail,
              &BookDownLoadService::downLoadUnreadable);
    pool->start(job);
}

void FileShelfUIService::downLoadProgress(qint64 done, qint64 total, FileEntity* book) {
    book->transferStatus = 8;
    updateProgress(done, total, book);
}

void FileShelfUIService::downLoadSuccess(FileEntity* book) {
    book->transferStatus = 0;
    showUserFileShelf();
    // A click on the item asked for it: it opens now.
    if (openAfterDownload.remove(book->bookId)) runReader(book);
}

void FileShelfUIService::downLoadFail(FileEntity* book, QString message, QString) {
    openAfterDownload.remove(book->bookId);
    // The download itself removes what it wrote (by its absolute path in the library).
    book->transferStatus = 7;
    if (ShelfTile* tile = shelfGrid->tileOf(book)) tile->showTransferFailed();
    hub->showMessage(book->bookName + QStringLiteral("  下载失败,\n 原因 : ") + message);
}

void FileShelfUIService::downLoadUnreadable(FileEntity* map, QString message) {
    // The cloud's version stays where it is, unknown here: a save of this
    // device's copy keeps both, and a later sync that reports another cloud
    // copy fetches that.
    map->isDownLoad = 1;
    FileEntityService::updateBook(map);
    setTransferStatus(map, 0);
    if (ShelfTile* tile = shelfGrid->tileOf(map)) tile->progressBar()->hide();
    const bool opening = openAfterDownload.remove(map->bookId);
    hub->showMessage(QStringLiteral("云端的“") + map->bookName + QStringLiteral("”无法读取 (") + message
                     + QStringLiteral("), 本机的版本没有改动") + (opening ? QStringLiteral(", 打开的是本机的版本") : QString()));
    if (opening) runReader(map);
}

void FileShelfUIService::updateProgress(qint64 done, qint64 total, FileEntity* book) {
    ShelfTile* tile = total == 0 ? nullptr : shelfGrid->tileOf(book);
    if (!tile) return;
    tile->statusLabel()->hide();
    QProgressBar* bar = tile->progressBar();
    if (bar->isHidden()) {
        tile->downLoadButton()->hide();
        tile->upLoadButton()->hide();
    }
    bar->show();
    float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
    if (percent < MinimumPercent) percent = MinimumPercent;
    bar->setValue(static_cast<int>(percent));
    bar->setFormat(QObject::tr(" %1%").arg(static_cast<double>(percent), 0, 'f', 1));
}
