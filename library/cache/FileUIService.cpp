/*
 * Keeps the shelf's items in several containers at once and decides when an item may be freed.
 * Items enter through addToCache, which files them by list, MD5, id and category; the load methods
 * read rows and end there. They leave through forget and their group, and then retire frees them
 * or, while someone holds them, leaves that to the last release. So an item must be out of the id
 * maps before it is retired. Book tasks have their own queues and maps, and the methods for files
 * and tables work beside the caches.
 */
#include "library/cache/FileUIService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/system/SystemService.h"
#include "library/cache/FileTypeService.h"
#include "library/cache/LibraryPathGuard.h"
#include "library/cache/UiThread.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTask.h"
#include "library/db/BookTaskDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>

QList<FileEntity*>* FileUIService::FileEBookList = new QList<FileEntity*>();
QMap<int, FileEntity*>* FileUIService::FileEBookMap = new QMap<int, FileEntity*>();
QHash<QString, FileEntity*>* FileUIService::FileMD5Map = new QHash<QString, FileEntity*>();
QMap<int, QList<FileEntity*>*>* FileUIService::FileEBookCategoryGroupMap = new QMap<int, QList<FileEntity*>*>();
QList<FileEntity*>* FileUIService::SeachResultBookList = new QList<FileEntity*>();
QList<FileEntity*>* FileUIService::GuestBookList = new QList<FileEntity*>();
QMap<int, FileEntity*>* FileUIService::GuestBookMap = new QMap<int, FileEntity*>();
QQueue<BookTask*>* FileUIService::BookUploadTaskQueue = new QQueue<BookTask*>();
QQueue<BookTask*>* FileUIService::BookDownloadTaskQueue = new QQueue<BookTask*>();
QMap<int, BookTask*>* FileUIService::UpLoadTaskMap = new QMap<int, BookTask*>();
QMap<int, BookTask*>* FileUIService::DownLoadTaskMap = new QMap<int, BookTask*>();
QList<QList<FileEntity*>*> FileUIService::itemLists;
// An entry exists only while its count is above 0, so contains tells whether an item is held.
QHash<FileEntity*, int> FileUIService::holds;
QSet<FileEntity*> FileUIService::givenUp;

namespace {
// Removes the key's entries only where they name this value: an entry that another object has
// since taken over stays. erase returns the next position because the erased iterator is no longer
// valid.
template <typename Map, typename Value>
void removeValue(Map* map, const typename Map::key_type& key, Value value) {
    for (auto it = map->find(key); it != map->end() && it.key() == key;) {
        if (it.value() == value)
            it = map->erase(it);
        else
            ++it;
    }
}
}  // namespace

QString FileUIService::bareMd5(const QString& md5FileName) {
    // "ab12.epub" has its dot at 4 and gives "ab12"; ".epub" (0) and "ab12" (-1) come back whole.
    const int dot = md5FileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? md5FileName.left(dot) : md5FileName;
}

void FileUIService::registerItemList(QList<FileEntity*>* list) {
    if (!itemLists.contains(list)) itemLists.append(list);
}

void FileUIService::unregisterItemList(QList<FileEntity*>* list) { itemLists.removeAll(list); }

void FileUIService::hold(FileEntity* entity) {
    if (!UiThread::check("FileUIService::hold")) return;
    // A new entry starts at 0, so the first hold makes it 1.
    ++holds[entity];
}

void FileUIService::release(FileEntity* entity) {
    if (!UiThread::check("FileUIService::release")) return;
    const auto it = holds.find(entity);
    // A release without a hold changes nothing.
    if (it == holds.end()) return;
    if (--it.value() > 0) return;
    holds.erase(it);
    // Only retire puts items into givenUp, so an item still on the shelf outlives its last
    // release. With two holds on a retired item, the first release leaves the count at 1 and the
    // second frees it.
    if (givenUp.remove(entity)) delete entity;
}

void FileUIService::retire(FileEntity* entity) {
    // An item that an id map still names is left alone, so callers take it out of the caches
    // first.
    if (!UiThread::check("FileUIService::retire") || isCached(entity)) return;
    if (holds.contains(entity))
        givenUp.insert(entity);
    else
        delete entity;
}

int FileUIService::nextKeptBookId() {
    // The map is sorted, so its first key is the smallest id. With ids 3 and 8 the result is
    // min(3, -10) - 1 = -11; once -11 is in the map, the next is -12.
    const int smallest = FileEBookMap->isEmpty() ? 0 : FileEBookMap->firstKey();
    return qMin(smallest, int(PlaceholderBookId)) - 1;
}

void FileUIService::changeBookId(FileEntity* entity, int bookId) {
    if (!UiThread::check("FileUIService::changeBookId")) return;
    // The entry has to go while bookId still holds the old key; after the change it could not be
    // found. The insert below replaces whatever the new id named before.
    removeValue(FileEBookMap, entity->bookId, entity);
    entity->bookId = bookId;
    FileEBookMap->insert(bookId, entity);
}

bool FileUIService::isCached(const FileEntity* entity) {
    // Compares pointers, not just ids: an item whose entry was replaced by another object of the
    // same id does not count as cached.
    return FileEBookMap->value(entity->bookId) == entity || GuestBookMap->value(entity->bookId) == entity;
}

void FileUIService::forget(FileEntity* entity) {
    // bookId and md5FileName serve as the keys here, so they must still be the ones the item was
    // filed under.
    removeValue(FileEBookMap, entity->bookId, entity);
    FileEBookList->removeAll(entity);
    SeachResultBookList->removeAll(entity);
    if (!entity->md5FileName.isEmpty()) removeValue(FileMD5Map, entity->md5FileName, entity);
    for (QList<FileEntity*>* list : qAsConst(itemLists)) list->removeAll(entity);
}

void FileUIService::clear() {
    if (!UiThread::check("FileUIService::clear")) return;
    clearUserBooks();
    for (FileEntity* entity : qAsConst(*GuestBookList))
        if (entity->bookId == PlaceholderBookId) delete entity;
    GuestBookList->clear();
    GuestBookMap->clear();
}

void FileUIService::clearUserBooks() {
    if (!UiThread::check("FileUIService::clearUserBooks")) return;
    // Items may sit in several containers (and, loaded twice, twice in one):
    // each is freed once.
    QSet<FileEntity*> owned(FileEBookList->begin(), FileEBookList->end());
    for (FileEntity* entity : qAsConst(*FileEBookMap)) owned.insert(entity);
    // The placeholders are in no list or id map of the user's items, so they are collected from
    // the groups before these go.
    for (QList<FileEntity*>* group : qAsConst(*FileEBookCategoryGroupMap)) {
        for (FileEntity* entity : qAsConst(*group))
            if (entity->bookId == PlaceholderBookId) owned.insert(entity);
        delete group;
    }
    FileEBookCategoryGroupMap->clear();
    FileEBookList->clear();
    FileEBookMap->clear();
    FileMD5Map->clear();
    SeachResultBookList->clear();
    // The outside lists are emptied before the first item is freed, so none is left with a
    // dangling pointer.
    for (QList<FileEntity*>* list : qAsConst(itemLists)) list->clear();
    // Out of every container: an item a transfer still holds goes when it ends.
    for (FileEntity* entity : qAsConst(owned)) retire(entity);
}

void FileUIService::addToCache(FileEntity* entity, bool atFront) { addToCache(entity, atFront, atFront); }

void FileUIService::addToCache(FileEntity* entity, bool firstInList, bool firstInGroup) {
    if (!UiThread::check("FileUIService::addToCache")) return;
    if (firstInList)
        FileEBookList->prepend(entity);
    else
        FileEBookList->append(entity);
    if (!entity->md5FileName.isEmpty()) {
        // The cut text is written back to the item, so that forget later finds the entry under the
        // same key.
        entity->md5FileName = bareMd5(entity->md5FileName);
        // A second item with the same MD5 takes the entry over; the first stays in the other
        // containers.
        FileMD5Map->insert(entity->md5FileName, entity);
    }
    FileEBookMap->insert(entity->bookId, entity);
    QList<FileEntity*>*& group = (*FileEBookCategoryGroupMap)[entity->categoryId];
    if (group == nullptr) group = new QList<FileEntity*>();
    // A group of two books and the tile has size 3, so a book added last is inserted at 2 and the
    // tile stays at the end. last() may only be asked of a list that is not empty.
    const bool endsWithPlaceholder = !group->isEmpty() && group->last()->bookId == PlaceholderBookId;
    if (firstInGroup)
        group->prepend(entity);
    else
        group->insert(endsWithPlaceholder ? group->size() - 1 : group->size(), entity);
}

void FileUIService::clearFileFromCache(FileEntity* entity) {
    if (!UiThread::check("FileUIService::clearFileFromCache")) return;
    forget(entity);
    // The item's category may have changed since it was grouped.
    QList<FileEntity*>* group = FileEBookCategoryGroupMap->value(entity->categoryId);
    // Tries the group of the current categoryId first and walks through all groups only if the
    // item is not there.
    if (group != nullptr && group->removeOne(entity)) return;
    for (QList<FileEntity*>* other : qAsConst(*FileEBookCategoryGroupMap))
        if (other->removeOne(entity)) return;
}

void FileUIService::clearByCategoryId(int categoryId) {
    if (!UiThread::check("FileUIService::clearByCategoryId")) return;
    QList<FileEntity*>* group = FileEBookCategoryGroupMap->value(categoryId);
    if (group == nullptr) return;
    // The loop runs over a copy, since the group is emptied before its items are freed and so
    // names no freed item.
    const QList<FileEntity*> items = *group;
    group->clear();
    for (FileEntity* entity : items) {
        // Retired here, so no other container may keep it.
        if (entity->bookId != PlaceholderBookId) forget(entity);
        // Placeholders are retired as well; they are not in the id maps, so retire does not take
        // them for cached.
        retire(entity);
    }
}

bool FileUIService::deleteFile(const FileEntity* entity) {
    const QString path = libraryFilePath(entity);
    if (path.isEmpty()) return false;
    // The file name only narrows the rows down. Each path found is then resolved like the item's
    // own, and the file is kept if one of them leads to the same place.
    const QStringList others =
        BookDatabase().otherBookPathsContaining(QFileInfo(path).fileName(), entity->userId, entity->bookId);
    for (const QString& other : others)
        if (LibraryPathGuard::bookFilePath(other) == path) return false;
    return QFile::remove(path);
}

QString FileUIService::libraryFilePath(const FileEntity* entity) {
    return LibraryPathGuard::bookFilePath(entity->bookPath);
}

QString FileUIService::libraryCoverPath(const FileEntity* entity) {
    return LibraryPathGuard::coverFilePath(entity->coverPath);
}

QString FileUIService::getFileAllPath(const QString& relativePath) {
    // Joins the parts as they are, without LibraryPathGuard; file operations take their path from
    // libraryFilePath.
    return AppConfigService::getBasePath() + SystemService::getSeparator() + relativePath;
}

void FileUIService::makeBooks(const QStringList& paths, QList<FileEntity*>* list, const QString& userId) {
    for (const QString& path : paths) {
        auto* entity = new FileEntity();
        entity->userId = userId;
        entity->bookId = -1;
        entity->bookPath = path;
        entity->bookType = FileTypeService::getBookType(path);
        // With these two flags a mind map made here counts as unsent in hasUnsentMapSave.
        entity->isUpLoad = 0;
        entity->isDownLoad = 1;
        list->append(entity);
    }
}

QList<FileEntity*>* FileUIService::seachByKeyword(const QString& keyword) {
    if (!UiThread::check("FileUIService::seachByKeyword")) return SeachResultBookList;
    // Every search refills the same list, so a result returned earlier changes with it. Off the UI
    // thread the former result comes back unchanged.
    SeachResultBookList->clear();
    for (FileEntity* entity : qAsConst(*FileEBookList))
        if (!entity->bookName.isEmpty() && entity->bookName.contains(keyword, Qt::CaseSensitive))
            SeachResultBookList->append(entity);
    return SeachResultBookList;
}

void FileUIService::loadBookByType(const QString& userId, FileType type, QList<FileEntity*>* list) {
    QList<QObject*> rows;
    BookDatabase().loadByType(userId, static_cast<int>(type), &rows);
    for (QObject* row : qAsConst(rows)) list->append(static_cast<FileEntity*>(row));
}

void FileUIService::loadBookByUserId(const QString& userId) {
    // Checked before the table is read, although addLoadedBooks checks again.
    if (!UiThread::check("FileUIService::loadBookByUserId")) return;
    QList<QObject*> rows;
    BookDatabase().loadByUserId(userId, &rows);
    QList<FileEntity*> entities;
    for (QObject* row : qAsConst(rows)) entities.append(static_cast<FileEntity*>(row));
    addLoadedBooks(entities);
}

void FileUIService::addLoadedBooks(const QList<FileEntity*>& entities) {
    if (!UiThread::check("FileUIService::addLoadedBooks")) {
        // Ownership came with the call, so the refused items are freed here.
        qDeleteAll(entities);
        return;
    }
    for (FileEntity* entity : entities) {
        // A stored 1 with a path ending in ".epub" becomes 5; an unknown extension gives 0.
        if (entity->bookType == 0 || entity->bookType == 1)
            entity->bookType = FileTypeService::getBookType(entity->bookPath);
        // Appending keeps the order in which the rows were loaded.
        addToCache(entity, false);
    }
}

void FileUIService::loadBookTask(const QString& userId) {
    if (!UiThread::check("FileUIService::loadBookTask")) return;
    // Frees the list when done, not the tasks, which pass to addLoadedTasks.
    std::unique_ptr<QList<QObject*>> rows(BookTaskDatabase().loadByUserId(userId));
    QList<BookTask*> tasks;
    for (QObject* row : qAsConst(*rows)) tasks.append(static_cast<BookTask*>(row));
    addLoadedTasks(tasks);
}

void FileUIService::addLoadedTasks(const QList<BookTask*>& tasks) {
    if (!UiThread::check("FileUIService::addLoadedTasks")) {
        qDeleteAll(tasks);
        return;
    }
    for (BookTask* task : tasks) {
        // Any type other than DownloadType is filed as an upload.
        const bool download = task->type == BookTask::DownloadType;
        (download ? BookDownloadTaskQueue : BookUploadTaskQueue)->enqueue(task);
        (download ? DownLoadTaskMap : UpLoadTaskMap)->insert(task->bookId, task);
    }
}

void FileUIService::clearBookTasks() {
    if (!UiThread::check("FileUIService::clearBookTasks")) return;
    // The maps hold the queued tasks (the last of each id).
    qDeleteAll(*BookUploadTaskQueue);
    // Tasks are freed through the queues, which also reach one whose map entry a later task of the
    // same book replaced. The maps are only emptied, as deleting through them too would free tasks
    // twice.
    qDeleteAll(*BookDownloadTaskQueue);
    BookUploadTaskQueue->clear();
    BookDownloadTaskQueue->clear();
    UpLoadTaskMap->clear();
    DownLoadTaskMap->clear();
}

void FileUIService::addBookTask(BookTask* task) { BookTaskDatabase().saveBookTask(task); }

void FileUIService::deleteBookTask(BookTask* task) { BookTaskDatabase().deleteBookTask(task); }

void FileUIService::updateBookTask(BookTask* task) { BookTaskDatabase().updateBookTask(task); }

bool FileUIService::hasUnsentMapSave(const FileEntity* item) {
    // All three must hold: a map of type 4 with isDownLoad 1 and isUpLoad 0 is unsent, and stops
    // being so once isUpLoad is 1.
    return item->bookType == static_cast<int>(FileType::MindMap) && item->isDownLoad == 1 && item->isUpLoad == 0;
}
