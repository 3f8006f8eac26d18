#include "library/job/BookSyncMerge.h"

#include "account/util/ReplyValues.h"
#include "app/foundation/http/JsonListElement.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/FileType.h"
#include "library/cache/FileTypeService.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// The members are asked for in the order the server writes them.
FileEntity* readRecord(const JsonListElement& record, const QString& userId) {
    auto* entity = new FileEntity();
    entity->userId = userId;
    entity->bookId = record.value(QLatin1String("bookId")).toInt();
    entity->categoryId = record.value(QLatin1String("categoryId")).toInt();
    entity->bookName = record.text(QLatin1String("bookName"));
    entity->author = record.text(QLatin1String("author"));
    entity->bookType = record.value(QLatin1String("fileType")).toInt();
    entity->bookPath = record.text(QLatin1String("bookPath"));
    // 0 and 1 say nothing of the kind of file: its name does.
    if (entity->bookType == 0 || entity->bookType == 1) entity->bookType = FileTypeService::getBookType(entity->bookPath);
    entity->md5FileName = FileUIService::bareMd5(record.text(QLatin1String("md5FileName")));
    entity->source = record.text(QLatin1String("source"));
    entity->isUpLoad = record.value(QLatin1String("isUpload")).toInt();
    entity->isDel = record.value(QLatin1String("isDel")).toBool() ? 1 : 0;
    entity->times = ReplyValues::longLongOr0(record.value(QLatin1String("updateDate")));
    entity->cloudHash = record.text(QLatin1String("fileHash"));
    return entity;
}

FileEntity* copyOf(const FileEntity* from) {
    auto* entity = new FileEntity();
    entity->userId = from->userId;
    entity->coverPath = from->coverPath;
    entity->publisher = from->publisher;
    entity->source = from->source;
    entity->bookPath = from->bookPath;
    entity->isUpLoad = from->isUpLoad;
    entity->isDownLoad = from->isDownLoad;
    BookSyncMerge::mergeInto(entity, from);
    return entity;
}

}  // namespace

void BookSyncMerge::add(const JsonListElement& element) {
    FileEntity* record = readRecord(element, userId);
    newestTime = qMax(newestTime, record->times);
    // The caches, on the UI thread, take the new ones over.
    if (QCoreApplication::instance()) record->moveToThread(QCoreApplication::instance()->thread());
    records.append(record);
}

BookSyncMerge::~BookSyncMerge() {
    qDeleteAll(records);
    freeRetired();
}

void BookSyncMerge::freeRetired() {
    // A book open in a map window or under transfer stays until that lets it go.
    for (FileEntity* entity : qAsConst(retired)) FileUIService::retire(entity);
    retired.clear();
}

void BookSyncMerge::mergeInto(FileEntity* known, const FileEntity* received) {
    known->categoryId = received->categoryId;
    known->bookId = received->bookId;
    known->bookName = received->bookName;
    known->author = received->author;
    known->md5FileName = received->md5FileName;
    known->bookType = received->bookType;
    known->times = received->times;
    if (known->bookPath.isEmpty()) known->bookPath = received->bookPath;
    // A map keeps its name across saves: the hash of its cloud copy tells a
    // copy saved on another device since this device's file started from the
    // cloud. With nothing here that the cloud lacks, that copy is fetched
    // before the map opens; changes this device has not uploaded yet stay,
    // and their upload keeps both versions.
    if (known->bookType == static_cast<int>(FileType::MindMap) && known->isDownLoad == 1
        && !received->cloudHash.isEmpty()) {
        if (received->cloudHash != known->baseHash && known->isUpLoad == 1) known->isDownLoad = 0;
        return;
    }
    // The file's place changed: whether this device holds it is open again.
    if (known->isUpLoad != received->isUpLoad) {
        known->isUpLoad = received->isUpLoad;
        known->isDownLoad = 0;
    }
}

bool BookSyncMerge::writeTable() {
    QList<QObject*> loaded;
    BookDatabase().loadByUserId(userId, &loaded);
    // The stored rows and the copies made of received books, by id: freed below.
    QHash<int, FileEntity*> rows;
    rows.reserve(loaded.size());
    for (QObject* row : loaded) rows.insert(static_cast<FileEntity*>(row)->bookId, static_cast<FileEntity*>(row));
    // The last record of each id, whose row state after the whole reply is written once.
    QHash<int, int> lastOf;
    lastOf.reserve(records.size());
    for (int i = 0; i < records.size(); ++i) lastOf.insert(records[i]->bookId, i);
    QList<FileEntity*> gone;
    std::vector<FileEntity*> last;
    last.reserve(std::size_t(lastOf.size()));
    for (int i = 0; i < records.size(); ++i) {
        FileEntity* record = records[i];
        const bool isLast = lastOf.value(record->bookId) == i;
        if (isLast) last.push_back(record);
        FileEntity* row = rows.value(record->bookId);
        if (record->isDel) {
            if (row != nullptr) {
                if (FileUIService::hasUnsentMapSave(row)) rowsLeft.insert(record->bookId);
                gone.append(row);
            }
            rows.remove(record->bookId);
        } else if (row != nullptr) {
            mergeInto(row, record);
        } else if (!isLast) {
            // A later record of the book merges into this one.
            rows.insert(record->bookId, copyOf(record));
        }
        // A new book that no later record changes is written as received.
    }
    std::sort(last.begin(), last.end(), [](const FileEntity* a, const FileEntity* b) { return a->bookId < b->bookId; });
    BookBatch batch;
    for (FileEntity* record : last) {
        if (!record->isDel)
            batch.saved.append(rows.value(record->bookId, record));
        else if (!rowsLeft.contains(record->bookId))
            batch.removed.append(record);
    }
    const bool committed = BookDatabase().applyBatch(batch);
    qDeleteAll(rows);
    qDeleteAll(gone);
    return committed;
}

void BookSyncMerge::keepAsNewMap(FileEntity* map) {
    // Its row and item go on under a kept id, as a new map's whose add failed;
    // no cloud copy is its start any more. Windows and transfers hold the same item.
    BookDatabase table;
    table.deleteBookByBookId(map, userId);
    FileUIService::changeBookId(map, FileUIService::nextKeptBookId());
    map->baseHash.clear();
    table.saveBookByUserId(map, userId);
}

bool BookSyncMerge::applyToCaches(int budgetMs) {
    QElapsedTimer slice;
    slice.start();
    for (; applied < records.size(); ++applied) {
        // The clock is read now and then: a book takes a microsecond or two.
        if (applied % 64 == 0 && slice.hasExpired(budgetMs)) return false;
        FileEntity*& record = records[applied];
        FileEntity* known = FileUIService::FileEBookMap->value(record->bookId);
        if (record->isDel) {
            if (known != nullptr && FileUIService::hasUnsentMapSave(known)) {
                keepAsNewMap(known);
                continue;
            }
            // Its upload may have ended since the table was written.
            if (rowsLeft.contains(record->bookId)) BookDatabase().deleteBookByBookId(record, userId);
            if (known == nullptr) continue;
            FileUIService::clearFileFromCache(known);
            retired.append(known);
            continue;
        }
        if (known == nullptr) {
            // First in its category, last in the list of all items; its MD5 names it now.
            FileUIService::addToCache(record, false, true);
            record = nullptr;
            continue;
        }
        if (!record->md5FileName.isEmpty() && !FileUIService::FileMD5Map->contains(record->md5FileName))
            FileUIService::FileMD5Map->insert(record->md5FileName, known);
        const int formerCategory = known->categoryId;
        mergeInto(known, record);
        if (formerCategory != known->categoryId) {
            // Shown in its new category, first there.
            QList<FileEntity*>* former = FileUIService::FileEBookCategoryGroupMap->value(formerCategory);
            if (former != nullptr) former->removeOne(known);
            QList<FileEntity*>*& group = (*FileUIService::FileEBookCategoryGroupMap)[known->categoryId];
            if (group == nullptr) group = new QList<FileEntity*>();
            group->prepend(known);
        }
    }
    return true;
}
