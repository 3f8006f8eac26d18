#include "library/db/BookDatabase.h"

#include "app/foundation/record/FileEntity.h"
#include "library/db/BookBatch.h"
#include "library/db/TransactionWriter.h"
#include "library/db/UniqueRowsMigration.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// Every operation but createTable runs under this name (per thread, see DataBase::open).
const QString kConnection = QStringLiteral("ConfigDBService_count");

const QString kSelect = QStringLiteral(
    "select userId, categoryId, bookId, bookName, bookPath, bookType, source,coverPath, author, publisher, "
    "isUpLoad, isDownLoad, times, baseHash from book ");

const QString kSave = QStringLiteral(
    "insert into book(bookId, userId, categoryId, bookName, bookPath, bookType, source, coverPath, author, "
    "publisher, isUpLoad, isDownLoad, times, baseHash)  values(:bookId, :userId, :categoryId, :bookName, :bookPath,"
    ":bookType, :source, :coverPath, :author, :publisher, :isUpLoad, :isDownLoad, :times, :baseHash) "
    "on conflict(userId, bookId) do update set categoryId = excluded.categoryId, bookName = excluded.bookName, "
    "bookPath = excluded.bookPath, bookType = excluded.bookType, source = excluded.source, "
    "coverPath = excluded.coverPath, author = excluded.author, publisher = excluded.publisher, "
    "isUpLoad = excluded.isUpLoad, isDownLoad = excluded.isDownLoad, times = excluded.times, "
    "baseHash = excluded.baseHash");

const QString kUpdate = QStringLiteral(
    "update book set bookName = :bookName, categoryId = :categoryId, bookPath = :bookPath, coverPath = :coverPath, "
    "author = :author, publisher = :publisher, isUpLoad = :isUpLoad, isDownLoad = :isDownLoad, times = :times, "
    "baseHash = :baseHash where bookId = :bookId and userId = :userId");

const QString kDelete = QStringLiteral("delete from book where bookId = :bookId and userId = :userId");

// The placeholders of each statement, in the order of a row's values.
const QStringList kSaveNames{":bookId", ":userId", ":categoryId", ":bookName", ":bookPath", ":bookType", ":source",
                             ":coverPath", ":author", ":publisher", ":isUpLoad", ":isDownLoad", ":times", ":baseHash"};
const QStringList kUpdateNames{":bookName", ":categoryId", ":bookPath", ":coverPath", ":author", ":publisher",
                               ":isUpLoad", ":isDownLoad", ":times", ":baseHash", ":bookId", ":userId"};
const QStringList kDeleteNames{":bookId", ":userId"};

QVariantList saveRow(const FileEntity* entity, const QString& userId) {
    return {entity->bookId, userId, entity->categoryId, entity->bookName, entity->bookPath, entity->bookType,
            entity->source, entity->coverPath, entity->author, entity->md5FileName, entity->isUpLoad,
            entity->isDownLoad, entity->times, entity->baseHash};
}

QVariantList updateRow(const FileEntity* entity, const QString& userId) {
    return {entity->bookName, entity->categoryId, entity->bookPath, entity->coverPath, entity->author,
            entity->md5FileName, entity->isUpLoad, entity->isDownLoad, entity->times, entity->baseHash,
            entity->bookId, userId};
}

QVariantList deleteRow(const FileEntity* entity, const QString& userId) { return {entity->bookId, userId}; }

QVariantMap named(const QStringList& names, const QVariantList& row) {
    QVariantMap values;
    for (int i = 0; i < names.size(); ++i) values.insert(names[i], row[i]);
    return values;
}
}  // namespace

BookDatabase::BookDatabase(QObject* parent) : AbstractDataBase(parent) {}

void BookDatabase::createTable() {
    const QString connection = QStringLiteral("BookDatabase_createTable");
    exec(connection, QStringLiteral(
        "create table IF NOT EXISTS book (bookId INTEGER, userId TEXT, categoryId INTEGER, bookName TEXT, "
        "bookPath TEXT, bookDownloadPath TEXT, bookType INTEGER, source TEXT,coverPath TEXT, author TEXT, "
        "publisher TEXT, isUpLoad INTEGER, isDownLoad INTEGER, times INTEGER, baseHash TEXT)"));
    // Tables of older versions lack the column.
    if (!exec(connection, QStringLiteral("select baseHash from book limit 0")))
        exec(connection, QStringLiteral("alter table book add column baseHash TEXT"));
    // Of several rows of one pair the one with the newest times stays (the
    // last written one among equal times).
    UniqueRowsMigration::apply(
        this, connection, QStringLiteral("book_userId_bookId"),
        QStringLiteral("delete from book where exists (select 1 from book as newer where newer.userId is book.userId "
                       "and newer.bookId is book.bookId and (ifnull(newer.times, 0) > ifnull(book.times, 0) or "
                       "(ifnull(newer.times, 0) = ifnull(book.times, 0) and newer.rowid > book.rowid)))"),
        QStringLiteral("create unique index if not exists book_userId_bookId on book(userId, bookId)"));
}

QObject* BookDatabase::createObject(QSqlQuery query) {
    auto* entity = new FileEntity();
    entity->userId = query.value(0).toString();
    entity->categoryId = query.value(1).toInt();
    entity->bookId = query.value(2).toInt();
    entity->bookName = query.value(3).toString();
    entity->bookPath = query.value(4).toString();
    entity->bookType = query.value(5).toInt();
    entity->source = query.value(6).toString();
    entity->coverPath = query.value(7).toString();
    entity->author = query.value(8).toString();
    entity->md5FileName = query.value(9).toString();
    entity->isUpLoad = query.value(10).toInt();
    entity->isDownLoad = query.value(11).toInt();
    entity->times = query.value(12).toLongLong();
    entity->baseHash = query.value(13).toString();
    return entity;
}

void BookDatabase::loadWith(const QString& statement, const QVariantMap& values, QList<QObject*>* list) {
    exec(kConnection, statement, values, [&](const QSqlQuery& row) { list->append(createObject(row)); });
}

void BookDatabase::loadByUserId(const QString& userId, QList<QObject*>* list) {
    loadWith(kSelect + QStringLiteral("where userId = :userId order by times desc"),
             {{QStringLiteral(":userId"), userId}}, list);
}

QStringList BookDatabase::otherBookPathsContaining(const QString& text, const QString& userId, int bookId) {
    QStringList paths;
    exec(kConnection,
         QStringLiteral("select bookPath from book where instr(bookPath, :text) > 0 "
                        "and not (userId = :userId and bookId = :bookId)"),
         {{QStringLiteral(":text"), text}, {QStringLiteral(":userId"), userId}, {QStringLiteral(":bookId"), bookId}},
         [&](const QSqlQuery& row) { paths.append(row.value(0).toString()); });
    return paths;
}

void BookDatabase::loadByType(const QString& userId, int bookType, QList<QObject*>* list) {
    loadWith(kSelect + QStringLiteral("where userId = :userId and bookType = :bookType order by times desc"),
             {{QStringLiteral(":userId"), userId}, {QStringLiteral(":bookType"), bookType}}, list);
}

QList<QObject*>* BookDatabase::loadAll() {
    auto* list = new QList<QObject*>();
    loadWith(kSelect, {}, list);
    return list;
}

QVariantMap BookDatabase::saveValues(const FileEntity* entity, const QString& userId) {
    return named(kSaveNames, saveRow(entity, userId));
}

QVariantMap BookDatabase::updateValues(const FileEntity* entity, const QString& userId) {
    return named(kUpdateNames, updateRow(entity, userId));
}

QVariantMap BookDatabase::deleteValues(const FileEntity* entity, const QString& userId) {
    return named(kDeleteNames, deleteRow(entity, userId));
}

bool BookDatabase::saveBookByUserId(FileEntity* entity, const QString& userId) {
    return exec(kConnection, kSave, saveValues(entity, userId));
}

void BookDatabase::updateBookByUserId(FileEntity* entity, QString userId) {
    exec(kConnection, kUpdate, updateValues(entity, userId));
}

bool BookDatabase::deleteBookByBookId(FileEntity* entity, const QString& userId) {
    return exec(kConnection, kDelete, deleteValues(entity, userId));
}

bool BookDatabase::updateBooks(const QList<FileEntity*>& entities) {
    BookBatch batch;
    batch.updated = entities;
    return applyBatch(batch);
}

bool BookDatabase::applyBatch(const BookBatch& batch) {
    // A sync writes tens of thousands of rows: their values go in lists, without a map of names each.
    auto rows = [](const QList<FileEntity*>& entities, QVariantList (*values)(const FileEntity*, const QString&)) {
        QList<QVariantList> result;
        result.reserve(entities.size());
        for (const FileEntity* entity : entities) result.append(values(entity, entity->userId));
        return result;
    };
    const QList<TransactionWriter::Statement> statements{{kSave, {}, kSaveNames, rows(batch.saved, &saveRow)},
                                                         {kUpdate, {}, kUpdateNames, rows(batch.updated, &updateRow)},
                                                         {kDelete, {}, kDeleteNames, rows(batch.removed, &deleteRow)}};
    bool committed = false;
    onConnection(kConnection, [&](QSqlQuery& query) { committed = TransactionWriter::write(query, statements); });
    return committed;
}
