// Adding files to the shelf: the add-file dialog, drops, the duplicate check,
// the guest shelf, the signed-in import, new mind maps and the hand-over of
// the guest's books to the user who signs in.
#include "shell/shelf/FileShelfUIService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "hub/Presenter.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookDatabase.h"
#include "library/import/BookGuestBookService.h"
#include "library/import/FileAddService.h"
#include "library/request/FileEntityService.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

namespace {
// The guest shelf holds three books: with its add tile, fewer than five entries.
constexpr int GuestEntryLimit = 5;
}  // namespace

void FileShelfUIService::showFileDialog() {
    Presenter* presenter = Presenter::current();
    if (!presenter) return;
    AppConfigService* config = appService->getAppConfigService();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString last = config ? config->getLastSelectFilePath() : QString();
    if (!last.isEmpty()) folder = last;
    const QStringList files = presenter->openFileNames(
        nullptr, QStringLiteral("添加文件"), folder,
        QStringLiteral("电子书、字体和图片 (*.epub *.txt *.ttf *.otf *.ttc *.woff *.woff2 *.jpg *.jpeg *.png *.bmp *.gif)"));
    if (files.isEmpty()) return;
    if (config) config->saveLastSelectFilePath(QFileInfo(files.first()).absolutePath());
    addFilesCommon(files);
}

void FileShelfUIService::addFilesCommon(const QStringList& paths) {
    // The files are hashed on a pool thread; the prompt follows the answer.
    auto* check = new FileAddService();
    connect(check, &FileAddService::existChecked, this, [this](QStringList fresh, QString message) {
        if (message.isEmpty()) {
            addBooks(fresh);
            return;
        }
        Presenter* presenter = Presenter::current();
        if (presenter && presenter->question(nullptr, QStringLiteral("温馨提示"), message + QStringLiteral(" \n 是否继续 ？")))
            addBooks(fresh);
    });
    check->checkExistFile(paths);
}

void FileShelfUIService::addBooks(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!hub->isLogin()) {
        if (paths.size() + FileUIService::GuestBookList->size() >= GuestEntryLimit) {
            hub->showMessage(QStringLiteral("注册/登录后 才能添加更多图书 !!"));
            return;
        }
        // The guest shelf copies and hashes on the pool; it lives until it reports.
        auto* guestShelf = new BookGuestBookService;
        guestShelf->setParent(this);
        connect(guestShelf, &BookGuestBookService::addBooksFinish, this,
                [this, guestShelf](QList<FileEntity*>, QString message) {
                    guestShelf->deleteLater();
                    makeBookShelf(FileUIService::GuestBookList);
                    if (!message.isEmpty()) hub->showMessage(message);
                });
        guestShelf->addBooks(paths);
        return;
    }
    int categoryId = hub->getCurrentCategoryId();
    if (categoryId < 0) categoryId = Category::SystemDefaultCategoryId;
    addFile(paths, categoryId);
    hub->startLoading();
}

void FileShelfUIService::addFile(const QList<QString>& paths, int categoryId) {
    auto* entities = new QList<FileEntity*>();
    FileUIService::makeBooks(paths, entities, hub->getUser()->userId);
    importBooks(entities, categoryId, {entities, true, true});
}

void FileShelfUIService::addFile(QList<FileEntity*>* entities, int categoryId) {
    importBooks(entities, categoryId, {});
}

void FileShelfUIService::importBooks(QList<FileEntity*>* entities, int categoryId, const ImportInput& input) {
    FileAddService* job = makeImport(categoryId, entities, false);
    connect(job, &FileAddService::addBookFinish, this, &FileShelfUIService::addBookFinish);
    connect(job, &FileAddService::addBookFail, this, &FileShelfUIService::addBookFail);
    startImport(job, input);
}

FileAddService* FileShelfUIService::makeImport(int categoryId, QList<FileEntity*>* entities, bool registerOnly) {
    User* user = hub->getUser();
    return new FileAddService(user->userId, user->userToken, categoryId, entities, appService->getUserConfigService(),
                              registerOnly);
}

void FileShelfUIService::startImport(FileAddService* job, const ImportInput& input) {
    importInputs.insert(job, input);
    // Connected after the slots, so it runs after them.
    connect(job, &FileAddService::addBookFinish, this,
            [this](QList<FileEntity*>*, QObject* reporter, QString) { releaseImport(reporter); });
    connect(job, &FileAddService::addBookFail, this, [this](QObject* reporter, QString) { releaseImport(reporter); });
    job->setAutoDelete(false);
    pool->start(job);
}

bool FileShelfUIService::releaseImport(QObject* job) {
    const ImportInput input = importInputs.take(job);
    if (input.items) {
        if (input.ownsItems) qDeleteAll(*input.items);
        delete input.items;
    }
    return input.loading;
}

void FileShelfUIService::addBookFinish(QList<FileEntity*>* added, QObject* job, QString message) {
    if (importInputs.value(job).loading) hub->stopLoading();
    const bool any = added && !added->isEmpty();
    delete added;
    // Some files may have been added although others were not: draw them, then say why.
    if (any) {
        if (hub->recentReadISSelected()) hub->showDefaultCategoryBooks();
        else hub->showUserFileShelf();
    }
    if (!message.isEmpty()) hub->showMessage(message);
}

void FileShelfUIService::addBookFail(QObject* job, QString message) {
    if (importInputs.value(job).loading) hub->stopLoading();
    hub->showMessage(message);
}

void FileShelfUIService::guestBooksToLoginUser() {
    if (FileUIService::GuestBookList->isEmpty() || Category::SystemDefaultCategoryId == -1) return;
    auto* handed = new QList<FileEntity*>();
    for (FileEntity* item : qAsConst(*FileUIService::GuestBookList)) {
        if (item->bookId == FileUIService::PlaceholderBookId) continue;
        // The library file is named by the MD5 of the file as added (a TXT book
        // is converted on the way), which is what the user's other devices know.
        QString md5 = FileUIService::bareMd5(item->md5FileName);
        if (md5.isEmpty()) md5 = FileUIService::bareMd5(QFileInfo(item->bookPath).fileName());
        if (md5.isEmpty() || FileUIService::FileMD5Map->contains(md5)) continue;
        item->md5FileName = md5;
        item->categoryId = Category::SystemDefaultCategoryId;
        handed->append(item);
    }
    if (handed->isEmpty()) {
        delete handed;
        return;
    }
    FileAddService* job = makeImport(Category::SystemDefaultCategoryId, handed, true);
    connect(job, &FileAddService::addBookFinish, this, &FileShelfUIService::addGuestBookFinish);
    connect(job, &FileAddService::addBookFail, this, &FileShelfUIService::addBookFail);
    startImport(job, {handed, false, false});
}

void FileShelfUIService::addGuestBookFinish(QList<FileEntity*>* added, QObject*, QString message) {
    if (!message.isEmpty() && Presenter::current())
        Presenter::current()->information(nullptr, QStringLiteral("消息"), message);
    const bool any = added && !added->isEmpty();
    delete added;
    if (!any) return;
    hub->showUserFileShelf();
    // The books are the user's now: the guest's rows go, their library files stay.
    const QList<FileEntity*> guestItems = *FileUIService::GuestBookList;
    FileUIService::GuestBookList->clear();
    FileUIService::GuestBookMap->clear();
    BookDatabase table;
    for (FileEntity* item : guestItems) {
        table.deleteBookByBookId(item, User::NoneLoginUserId);
        // A guest's map still open in its window goes when the window does.
        FileUIService::retire(item);
    }
}

void FileShelfUIService::addMindFile(FileEntity* mindMap) { addMindFile(mindMap, nullptr, nullptr); }

void FileShelfUIService::addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) {
    if (!mindMap || mindMap->bookId >= 0) return;
    auto* entities = new QList<FileEntity*>{mindMap};
    FileAddService* job = makeImport(mindMap->categoryId, entities, false);
    QMetaMethod result;
    if (slot && receiver) {
        connect(job, SIGNAL(addBookFinish(QList<FileEntity*>*, QObject*, QString)), receiver, slot);
        result = receiver->metaObject()->method(
            receiver->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot + 1)));
    } else {
        connect(job, &FileAddService::addBookFinish, this, &FileShelfUIService::addMindFinish);
    }
    // A map the user saved is not lost with a failed add: it stays on this
    // device's shelf, marked as not added, and is added at the next chance.
    // The receiver hears of it as the shelf's item of the map, with the reason.
    QPointer<QObject> waiting(receiver);
    connect(job, &FileAddService::addBookFail, this, [this, mindMap, result, waiting](QObject* reporter, QString message) {
        FileEntity* kept = keepMapOnThisDevice(mindMap);
        hub->showMessage(keptMapMessage(message));
        if (!waiting || !result.isValid()) return;
        auto* shelfItem = new QList<FileEntity*>{kept};
        if (!result.invoke(waiting, Q_ARG(QList<FileEntity*>*, shelfItem), Q_ARG(QObject*, reporter),
                           Q_ARG(QString, message)))
            delete shelfItem;
    });
    startImport(job, {entities, false, false});
}

QString FileShelfUIService::keptMapMessage(const QString& reason) {
    return QStringLiteral("思维导图已保存在本机书架, 加入云端书架失败: ") + reason
           + QStringLiteral("\n下次保存、启动或同步时会再加入");
}

FileEntity* FileShelfUIService::keepMapOnThisDevice(const FileEntity* map) {
    auto* kept = new FileEntity();
    kept->userId = hub->getUser()->userId;
    kept->bookId = FileUIService::nextKeptBookId();
    kept->categoryId = map->categoryId;
    kept->bookName = map->bookName;
    kept->bookPath = map->bookPath;
    kept->bookType = map->bookType;
    kept->isDownLoad = 1;
    kept->times = QDateTime::currentMSecsSinceEpoch();
    FileEntityService::saveBook(kept);
    FileUIService::addToCache(kept, true);
    showUserFileShelf();
    return kept;
}

void FileShelfUIService::sendUnsentMaps() {
    if (isGuest()) return;
    // The sync keeps a map deleted elsewhere whose save is not up under a new id.
    relistOpenedMaps();
    QList<FileEntity*> kept;
    QList<FileEntity*> unsent;
    for (FileEntity* item : qAsConst(*FileUIService::FileEBookMap)) {
        if (FileUIService::isGuestBookId(item->bookId))
            kept << item;
        else if (hasUnsentSave(item))
            unsent << item;
    }
    for (FileEntity* item : qAsConst(kept)) addKeptMap(item);
    for (FileEntity* item : qAsConst(unsent)) uploadFile(item);
}

bool FileShelfUIService::hasUnsentSave(const FileEntity* item) {
    // A save clears isUpLoad until its upload; a transfer under way (2, 3, 6, 8) reports by itself.
    const int status = item->transferStatus;
    return FileUIService::hasUnsentMapSave(item) && status != 2 && status != 3 && status != 6 && status != 8;
}

void FileShelfUIService::addKeptMap(FileEntity* kept) {
    if (addingKept.contains(kept)) return;
    // The add job takes new items only (id -1); the kept item keeps its place meanwhile.
    auto* request = new FileEntity();
    request->userId = kept->userId;
    request->bookId = -1;
    request->categoryId = kept->categoryId;
    request->bookName = kept->bookName;
    request->bookPath = kept->bookPath;
    request->bookType = kept->bookType;
    auto* entities = new QList<FileEntity*>{request};
    FileAddService* job = makeImport(kept->categoryId, entities, false);
    addingKept.insert(kept);
    connect(job, &FileAddService::addBookFinish, this, [this, kept](QList<FileEntity*>* added, QObject*, QString) {
        addingKept.remove(kept);
        FileEntity* server = added && !added->isEmpty() ? added->first() : nullptr;
        delete added;
        if (server) takeServerRecord(kept, server);
    });
    connect(job, &FileAddService::addBookFail, this, [this, kept](QObject*, QString message) {
        addingKept.remove(kept);
        hub->showMessage(keptMapMessage(message));
    });
    holdUntil(kept, job, &FileAddService::addBookFinish, &FileAddService::addBookFail);
    startImport(job, {entities, true, false});
}

void FileShelfUIService::takeServerRecord(FileEntity* kept, FileEntity* server) {
    // Deleted here while the add ran: the server's record stands for the map.
    if (!FileUIService::isCached(kept)) return;
    // The kept item becomes the server's, so that what holds it (its window) goes on with it.
    const int keptId = kept->bookId;
    FileUIService::clearFileFromCache(server);
    BookDatabase().deleteBookByBookId(kept, kept->userId);
    FileUIService::changeBookId(kept, server->bookId);
    kept->source = server->source;
    kept->times = server->times;
    FileEntityService::saveBook(kept);
    FileUIService::retire(server);
    if (QDialog* dialog = openedReaderMap.take(keptId)) openedReaderMap.insert(kept->bookId, dialog);
    hub->saveRecentRead(kept);
    showUserFileShelf();
    uploadFile(kept);
}

void FileShelfUIService::addMindFinish(QList<FileEntity*>* added, QObject* job, QString message) {
    if (importInputs.value(job).loading) hub->stopLoading();
    FileEntity* first = message.isEmpty() && added && !added->isEmpty() ? added->first() : nullptr;
    delete added;
    if (first) {
        hub->saveRecentRead(first);
        uploadFile(first);
    }
    if (!message.isEmpty()) hub->showMessage(message);
}
