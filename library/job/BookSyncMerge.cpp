#include "library/job/BookSyncMerge.h"

#include "account/util/ReplyValues.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/FileType.h"
#include "library/cache/FileTypeService.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>

namespace {

FileEntity* readRecord(const QJsonObject& record, const QString& userId) {
    auto* entity = new FileEntity();
    entity->userId = userId;
    entity->categoryId = record.value(QStringLiteral("categoryId")).toInt();
    entity->bookId = record.value(QStringLiteral("bookId")).toInt();
    entity->bookName = record.value(QStringLiteral("bookName")).toString();
    entity->author = record.value(QStringLiteral("author")).toString();
    entity->md5FileName = FileUIService::bareMd5(record.value(QStringLiteral("md5FileName")).toString());
    entity->bookPath = record.value(QStringLiteral("bookPath")).toString();
    entity->source = record.value(QStringLiteral("source")).toString();
    entity->bookType = record.value(QStringLiteral("fileType")).toInt();
    // 0 and 1 say nothing of the kind of file: its name does.
    if (entity->bookType == 0 || entity->bookType == 1) entity->bookType = FileTypeService::getBookType(entity->bookPath);
    entity->isUpLoad = record.value(QStringLiteral("isUpload")).toInt();
    entity->isDel = record.value(QStringLiteral("isDel")).toBool() ? 1 : 0;
    entity->times = ReplyValues::longLongOr0(record.value(QStringLiteral("updateDate")));
    entity->cloudHash = record.value(QStringLiteral("fileHash")).toString();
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

void BookSyncMerge::add(const QJsonObject& element) {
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

bool BookSyncMerge::writeTable() const {
    QList<QObject*> loaded;
    BookDatabase().loadByUserId(userId, &loaded);
    QMap<int, FileEntity*> rows;
    for (QObject* row : loaded) rows.insert(static_cast<FileEntity*>(row)->bookId, static_cast<FileEntity*>(row));
    // The last record of each id, whose row state after the whole reply is written once.
    QMap<int, FileEntity*> last;
    QList<FileEntity*> gone;
    for (FileEntity* record : records) {
        last.insert(record->bookId, record);
        FileEntity* row = rows.value(record->bookId);
        if (record->isDel) {
            if (row != nullptr) gone.append(row);
            rows.remove(record->bookId);
        } else if (row != nullptr) {
            mergeInto(row, record);
        } else {
            rows.insert(record->bookId, copyOf(record));
        }
    }
    BookBatch batch;
    for (FileEntity* record : qAsConst(last)) {
        if (record->isDel)
            batch.removed.append(record);
        else
            batch.saved.append(rows.value(record->bookId));
    }
    const bool committed = BookDatabase().applyBatch(batch);
    qDeleteAll(rows);
    qDeleteAll(gone);
    return committed;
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
