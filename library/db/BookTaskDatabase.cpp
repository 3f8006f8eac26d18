/*
 * Stores book tasks as rows and addresses them by (userId, bookId), with keyValues giving both
 * placeholders to every write. The table has no unique index: saveBookTask inserts a row at each
 * call, while updateBookTask and deleteBookTask reach all rows of the pair. createTable has to run
 * before the other operations.
 */
#include "library/db/BookTaskDatabase.h"

#include "library/db/BookTask.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
QVariantMap keyValues(const BookTask* task) {
    return {{QStringLiteral(":userId"), task->userId}, {QStringLiteral(":bookId"), task->bookId}};
}
}  // namespace

BookTaskDatabase::BookTaskDatabase(QObject* parent) : AbstractDataBase(parent) {}

bool BookTaskDatabase::createTable() {
    return exec(QStringLiteral("BookTaskDatabase_createTable"),
                QStringLiteral("create table IF NOT EXISTS BookTask (userId TEXT, bookId INTEGER, type INTEGER, "
                               "status INTEGER, times INTEGER)"));
}

// The column numbers follow the select list in loadByUserId, so both must change together.
QObject* BookTaskDatabase::createObject(QSqlQuery query) {
    auto* task = new BookTask();
    task->userId = query.value(0).toString();
    task->bookId = query.value(1).toInt();
    task->type = query.value(2).toInt();
    task->status = query.value(3).toInt();
    task->times = query.value(4).toLongLong();
    return task;
}

QList<QObject*>* BookTaskDatabase::loadByUserId(const QString& userId) {
    auto* list = new QList<QObject*>();
    // Without an order by the tasks come in no guaranteed order; a user with no tasks gets an
    // empty list, not a null pointer.
    exec(QStringLiteral("BookTaskDatabase_loadByUserId"),
         QStringLiteral("select userId, bookId, type, status, times from BookTask where userId = :userId"),
         {{QStringLiteral(":userId"), userId}}, [&](const QSqlQuery& row) { list->append(createObject(row)); });
    return list;
}

bool BookTaskDatabase::saveBookTask(BookTask* task) {
    QVariantMap values = keyValues(task);
    values.insert(QStringLiteral(":type"), task->type);
    values.insert(QStringLiteral(":status"), task->status);
    values.insert(QStringLiteral(":times"), task->times);
    return exec(QStringLiteral("BookTaskDatabase_saveBookTask"),
                QStringLiteral("insert into BookTask(userId, bookId, type, status, times)  "
                               "values(:userId, :bookId, :type, :status, :times)"),
                values);
}

bool BookTaskDatabase::deleteBookTask(BookTask* task) {
    // The type is not part of the condition, so upload and download tasks of the book both go.
    return exec(QStringLiteral("BookTaskDatabase_deleteBookTask"),
                QStringLiteral("delete from BookTask where userId = :userId and bookId = :bookId"), keyValues(task));
}

// An update that matches no row is no error in SQLite, so true doesn't prove that the task was
// stored.
bool BookTaskDatabase::updateBookTask(BookTask* task) {
    QVariantMap values = keyValues(task);
    values.insert(QStringLiteral(":status"), task->status);
    values.insert(QStringLiteral(":times"), task->times);
    return exec(QStringLiteral("BookTaskDatabase_updateBookTask"),
                QStringLiteral("update BookTask set status = :status, times = :times "
                               "where userId = :userId and bookId = :bookId"),
                values);
}
