#include "library/db/BookDatabase.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "app/foundation/record/FileEntity.h"
#include "library/db/BookBatch.h"
#include "library/db/UniqueRowsMigration.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// Every operation but createTable runs under this name (per thread, see DataBase::open).
const QString kConnection = QStringLiteral("ConfigDBService_count");

const QString kColumns = QStringLiteral(
    "select userId, categoryId, bookId, bookName, bookPath, bookType, source,coverPath, author, publisher, "
    "isUpLoad, isDownLoad, times from book ");
}  // namespace

BookDatabase::BookDatabase(QObject* parent) : AbstractDataBase(parent) {}

void BookDatabase::createTable() {
    {
        DatabaseConnection connection(this, QStringLiteral("BookDatabase_createTable"));
        QSqlQuery query(connection.database());
        query.exec(QStringLiteral(
            "create table IF NOT EXISTS book (bookId INTEGER, userId TEXT, categoryId INTEGER, bookName TEXT, "
            "bookPath TEXT, bookDownloadPath TEXT, bookType INTEGER, source TEXT,coverPath TEXT, author TEXT, "
            "publisher TEXT, isUpLoad INTEGER, isDownLoad INTEGER, times INTEGER)"));
    }
    // Of several rows of one pair the one with the newest times stays (the
    // last written one among equal times).
    UniqueRowsMigration::apply(
        this, QStringLiteral("BookDatabase_createTable"), QStringLiteral("book_userId_bookId"),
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
    return entity;
}

void BookDatabase::loadWith(const QString& statement, const QList<QVariant>& values, QList<QObject*>* list) {
    DatabaseConnection connection(this, kConnection);
    QSqlQuery query(connection.database());
    query.prepare(statement);
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    load(&query, list);
}

void BookDatabase::loadByUserId(const QString& userId, QList<QObject*>* list) {
    loadWith(kColumns + QStringLiteral("where userId = ? order by times desc"), {userId}, list);
}

void BookDatabase::loadByType(const QString& userId, int bookType, QList<QObject*>* list) {
    loadWith(kColumns + QStringLiteral("where userId = ? and bookType = ? order by times desc"), {userId, bookType},
             list);
}

QList<QObject*>* BookDatabase::loadAll() {
    auto* list = new QList<QObject*>();
    loadWith(kColumns, {}, list);
    return list;
}

void BookDatabase::prepareSave(QSqlQuery* query) {
    query->prepare(QStringLiteral(
        "insert into book(bookId, userId, categoryId, bookName, bookPath, bookType, source, coverPath, author, "
        "publisher, isUpLoad, isDownLoad, times)  values(:bookId, :userId, :categoryId, :bookName, :bookPath,"
        ":bookType, :source, :coverPath, :author, :publisher, :isUpLoad, :isDownLoad, :times) "
        "on conflict(userId, bookId) do update set categoryId = excluded.categoryId, bookName = excluded.bookName, "
        "bookPath = excluded.bookPath, bookType = excluded.bookType, source = excluded.source, "
        "coverPath = excluded.coverPath, author = excluded.author, publisher = excluded.publisher, "
        "isUpLoad = excluded.isUpLoad, isDownLoad = excluded.isDownLoad, times = excluded.times"));
}

void BookDatabase::bindSave(QSqlQuery* query, FileEntity* entity, const QString& userId) {
    query->bindValue(QStringLiteral(":bookId"), entity->bookId);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":categoryId"), entity->categoryId);
    query->bindValue(QStringLiteral(":bookName"), entity->bookName);
    query->bindValue(QStringLiteral(":bookPath"), entity->bookPath);
    query->bindValue(QStringLiteral(":bookType"), entity->bookType);
    query->bindValue(QStringLiteral(":source"), entity->source);
    query->bindValue(QStringLiteral(":coverPath"), entity->coverPath);
    query->bindValue(QStringLiteral(":author"), entity->author);
    query->bindValue(QStringLiteral(":publisher"), entity->md5FileName);
    query->bindValue(QStringLiteral(":isUpLoad"), entity->isUpLoad);
    query->bindValue(QStringLiteral(":isDownLoad"), entity->isDownLoad);
    query->bindValue(QStringLiteral(":times"), entity->times);
}

void BookDatabase::prepareUpdate(QSqlQuery* query) {
    query->prepare(QStringLiteral(
        "update book set bookName=?, categoryId = ?, bookPath = ?, coverPath = ?, author = ?,publisher = ?, "
        "isUpLoad = ?, isDownLoad = ?, times = ? where bookId = ? and userId = ?"));
}

void BookDatabase::bindUpdate(QSqlQuery* query, FileEntity* entity, const QString& userId) {
    const QVariantList values{entity->bookName, entity->categoryId, entity->bookPath,   entity->coverPath,
                              entity->author,   entity->md5FileName, entity->isUpLoad, entity->isDownLoad,
                              entity->times,    entity->bookId,     userId};
    for (int i = 0; i < values.size(); ++i) query->bindValue(i, values[i]);
}

void BookDatabase::prepareDelete(QSqlQuery* query) {
    query->prepare(QStringLiteral("delete from book where bookId = :bookId and userId = :userId"));
}

void BookDatabase::bindDelete(QSqlQuery* query, FileEntity* entity, const QString& userId) {
    query->bindValue(QStringLiteral(":bookId"), entity->bookId);
    query->bindValue(QStringLiteral(":userId"), userId);
}

bool BookDatabase::saveBookByUserId(FileEntity* entity, const QString& userId) {
    DatabaseConnection connection(this, kConnection);
    QSqlQuery query(connection.database());
    prepareSave(&query);
    bindSave(&query, entity, userId);
    return query.exec();
}

void BookDatabase::updateBookByUserId(FileEntity* entity, QString userId) {
    DatabaseConnection connection(this, kConnection);
    QSqlQuery query(connection.database());
    prepareUpdate(&query);
    bindUpdate(&query, entity, userId);
    query.exec();
}

bool BookDatabase::deleteBookByBookId(FileEntity* entity, const QString& userId) {
    DatabaseConnection connection(this, kConnection);
    QSqlQuery query(connection.database());
    prepareDelete(&query);
    bindDelete(&query, entity, userId);
    return query.exec();
}

bool BookDatabase::applyBatch(const BookBatch& batch) {
    DatabaseConnection connection(this, kConnection);
    QSqlQuery control(connection.database());
    // IMMEDIATE: the write lock is taken before the first row, so another
    // process's writer cannot make the batch fail halfway.
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;

    struct Step {
        const QList<FileEntity*>& entities;
        void (*prepare)(QSqlQuery*);
        void (*bind)(QSqlQuery*, FileEntity*, const QString&);
    };
    const Step steps[] = {{batch.saved, &prepareSave, &bindSave},
                          {batch.updated, &prepareUpdate, &bindUpdate},
                          {batch.removed, &prepareDelete, &bindDelete}};
    bool written = true;
    for (const Step& step : steps) {
        if (step.entities.isEmpty()) continue;
        QSqlQuery query(connection.database());
        step.prepare(&query);
        for (FileEntity* entity : step.entities) {
            step.bind(&query, entity, entity->userId);
            if (!query.exec()) {
                written = false;
                break;
            }
        }
        if (!written) break;
    }
    if (written && control.exec(QStringLiteral("COMMIT"))) return true;
    control.exec(QStringLiteral("ROLLBACK"));
    return false;
}
