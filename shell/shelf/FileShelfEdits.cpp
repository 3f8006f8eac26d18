// Item edits from a tile's menu: rename, delete here or everywhere, copy.
#include "shell/shelf/FileShelfUIService.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "hub/Presenter.h"
#include "library/cache/FileUIService.h"
#include "library/import/BookGuestBookService.h"
#include "library/job/BookDeleteLocalService.h"
#include "library/job/BookDeleteService.h"
#include "library/job/BookEditService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/StressDBService.h"
#include "reader/engine/stress/StressQueryParameter.h"
#include "shell/shelf/FileNameEidtService.h"
#include "shell/shelf/ShelfGrid.h"
#include "shell/shelf/ShelfTile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThreadPool>
#include <QUrl>

// The menu entry changes nothing itself; it tells the user to double-click the name, which opens
// the rename popup.
void FileShelfUIService::modifyFileName() { hub->showMessage(QStringLiteral(" 双击 书名 ！！")); }

void FileShelfUIService::modifyBookCategory() { hub->showMessage(QStringLiteral("拖动电子书到分类上，即可 !!")); }

void FileShelfUIService::updateFile(FileEntity* book) { renameOnServer(book, true); }

// The shelf is redrawn before the request goes out, so it shows the item's present name without
// waiting for the server.
void FileShelfUIService::updateFileAndShelf(FileEntity* book) {
    showUserFileShelf();
    // A map window renames its map without the main window's indicator.
    renameOnServer(book, false);
}

// Expects the new name to be in the item already, as sureModify leaves it, and sends the item off
// in a pool job. With underLoading the answer also ends the loading indicator that is started
// here; without it the indicator is left alone and a failure just shows its message.
void FileShelfUIService::renameOnServer(FileEntity* book, bool underLoading) {
    if (!book) return;
    // Taken now and captured by value, so a later rename of another item cannot change what this
    // job restores. It is null unless the popup's last rename was of this item, and a refusal then
    // leaves the name as it is.
    const QString previous = fileNameEidt ? fileNameEidt->previousName(book) : QString();
    auto* job = new BookEditService(hub->getUser()->userToken, book, appService->getUserConfigService());
    job->setAutoDelete(false);
    connect(job, &BookEditService::finish, this, [this, underLoading] {
        if (underLoading) updateFileFinish();
    });
    // A refused rename gives the item and its tile their name back.
    connect(job, &BookEditService::fail, this, [this, book, previous, underLoading](QString message) {
        if (!previous.isNull()) {
            book->bookName = previous;
            // The item gets its name back even when the grid has no tile for it; a tile that
            // exists is bound again to show it.
            if (ShelfTile* tile = shelfGrid->tileOf(book)) tile->bind(book);
        }
        if (underLoading)
            updateFileFail(message);
        else
            hub->showMessage(message);
    });
    // Holds the item until either signal, as the job and the lambdas use its pointer. This comes
    // before the start, so that an early answer finds its connections made.
    holdUntil(book, job, &BookEditService::finish, &BookEditService::fail);
    pool->start(job);
    if (underLoading) hub->startLoading();
}

void FileShelfUIService::updateFileFinish() { hub->stopLoading(); }

void FileShelfUIService::updateFileFail(QString message) {
    hub->stopLoading();
    hub->showMessage(message);
}

void FileShelfUIService::copyFile(FileEntity* book) {
    // The id is looked up again among the user's items, so an item that is not found there copies
    // nothing.
    FileEntity* item = book ? userItem(book->bookId) : nullptr;
    if (!item) return;
    // Only a file inside the library may leave through the clipboard.
    const QString path = FileUIService::libraryFilePath(item);
    const QUrl url = QUrl::fromLocalFile(path);
    if (path.isEmpty() || !url.isValid()) return;
    auto* data = new QMimeData;
    // The file goes as a URL, not as its content, so pasting in a file manager copies the file.
    data->setUrls({url});
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    if (Presenter* presenter = Presenter::current())
        presenter->information(nullptr, QStringLiteral("分享(复制)"), QStringLiteral("文件已复制, 可任意处粘贴 !!"));
}

// Asks before any deletion, and without a presenter the answer is no. When the book goes
// altogether, its marks are counted in the local database first, so that the question can say how
// many go with it.
bool FileShelfUIService::confirmDelete(const FileEntity* book, bool altogether) {
    Presenter* presenter = Presenter::current();
    if (!presenter) return false;
    int marks = 0;
    if (altogether) {
        // Unsent ones included: a push still on its way lands on the book that is going.
        QList<Stress*> rows;
        // The parameter is given pointers to these strings, so they are named locals that live
        // through the query.
        const std::string user8 = book->userId.toStdString();
        const std::string book8 = QString::number(book->bookId).toStdString();
        StressQueryParameter parameter(&user8, &book8);
        StressDBService().loadStresses(&parameter, &rows);
        // Each comparison adds 0 or 1: of three rows, one StressNone, one StressPositionMark and
        // one of another type, the count is 1.
        for (const Stress* row : rows) marks += row->stressType != StressNone && row->stressType != StressPositionMark;
        qDeleteAll(rows);
    }
    // A delete that keeps the book elsewhere leaves the count at 0 and gets the short question,
    // without a word on marks.
    const QString text = marks == 0 ? QStringLiteral("真的删除吗 ?")
                                    : QStringLiteral("真的删除吗 ? 本书的 %1 条标记和笔记将随书删除, 再次添加此书也不会恢复 !!")
                                          .arg(marks);
    return presenter->question(nullptr, QStringLiteral("删除"), text);
}

// After the question the path splits: a guest's book is deleted right here and the guest shelf
// redrawn, while a user's book goes to a pool job and the shelf changes when that reports.
void FileShelfUIService::deleteLocalBook(FileEntity* book) {
    // Deleting the only copy, one never uploaded, deletes the book.
    if (!book || !confirmDelete(book, book->isUpLoad == 0 && book->isDownLoad == 1)) return;
    if (FileUIService::isGuestBookId(book->bookId)) {
        // The item deleted is the one in the guest map, not the pointer passed in; an id missing
        // there changes nothing.
        if (FileEntity* guest = FileUIService::GuestBookMap->value(book->bookId)) {
            BookGuestBookService().deleteBook(guest);
            makeBookShelf(FileUIService::GuestBookList);
        }
        return;
    }
    FileEntity* item = userItem(book->bookId);
    if (!item) return;
    auto* job = new BookDeleteLocalService(hub->getUser(), item, pool);
    job->setAutoDelete(false);
    connect(job, &BookDeleteLocalService::deleteLocalBookFinish, this, &FileShelfUIService::deleteLocalBookFinish);
    connect(job, &BookDeleteLocalService::deleteLocalBookFail, this, &FileShelfUIService::deleteLocalBookFail);
    holdUntil(item, job, &BookDeleteLocalService::deleteLocalBookFinish, &BookDeleteLocalService::deleteLocalBookFail);
    pool->start(job);
    hub->startLoading();
}

// The recent list and the shelf let go of the item first, and retire comes last, as it may lead to
// the item being freed.
void FileShelfUIService::deleteLocalBookFinish(FileEntity* book) {
    hub->stopLoading();
    hub->removeRecentRead(book);
    showUserFileShelf();
    // A book only on this device went altogether: freed once its holders
    // (this delete, a map window) let it go. One that stays is not retired.
    FileUIService::retire(book);
}

void FileShelfUIService::deleteLocalBookFail(FileEntity*, QString message) {
    hub->stopLoading();
    hub->showMessage(message);
}

// Passes true to the question whatever the upload state, so marks are counted each time. A guest's
// book ends with a message to sign in, and no job is made.
void FileShelfUIService::deleteBook(FileEntity* book) {
    if (!book || !confirmDelete(book, true)) return;
    if (FileUIService::isGuestBookId(book->bookId)) {
        hub->showMessage(QStringLiteral("登录注册后才能操作 ！"));
        return;
    }
    FileEntity* item = userItem(book->bookId);
    if (!item) return;
    auto* job = new BookDeleteService(hub->getUser(), item);
    job->setAutoDelete(false);
    connect(job, &BookDeleteService::deleteBookFinish, this, &FileShelfUIService::deleteBookFinish);
    connect(job, &BookDeleteService::deleteBookFail, this, &FileShelfUIService::deleteBookFail);
    holdUntil(item, job, &BookDeleteService::deleteBookFinish, &BookDeleteService::deleteBookFail);
    pool->start(job);
    hub->startLoading();
}

// Unlike the local delete, this also has the hub update the user's store info, since the book is
// gone from the server too.
void FileShelfUIService::deleteBookFinish(FileEntity* book) {
    hub->stopLoading();
    hub->removeRecentRead(book);
    hub->updateUserStoreInfo();
    showUserFileShelf();
    // Out of the caches now, and out of the recent list: freed once its
    // holders (this delete, a map window) let it go.
    FileUIService::retire(book);
}

// The recent list and the shelf are changed only on success, so a failure has nothing to undo
// here: it ends the indicator and shows the reason.
void FileShelfUIService::deleteBookFail(FileEntity*, QString message) {
    hub->stopLoading();
    hub->showMessage(message);
}
