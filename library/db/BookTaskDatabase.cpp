#include "library/db/BookTaskDatabase.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "library/db/BookTask.h"

#include <QSqlQuery>
#include <QVariant>

BookTaskDatabase::BookTaskDatabase(QObject* parent) : AbstractDataBase(parent) {}

bool BookTaskDatabase::run(const QString& connectionName, const QString& statement, const QVariantList& values) {
    DatabaseConnection connection(this, connectionName);
    QSqlQuery query(connection.database());
    query.prepare(statement);
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    return query.exec();
}

void BookTaskDatabase::createTable() {
    run(QStringLiteral("BookTaskDatabase_createTable"),
        QStringLiteral("create table IF NOT EXISTS BookTask (userId TEXT, bookId INTEGER, type INTEGER, "
                       "status INTEGER, times INTEGER)"),
        {});
}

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
    DatabaseConnection connection(this, QStringLiteral("BookTaskDatabase_loadByUserId"));
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("select userId, bookId, type, status, times from BookTask where userId = ?"));
    query.bindValue(0, userId);
    load(&query, list);
    return list;
}

bool BookTaskDatabase::saveBookTask(BookTask* task) {
    return run(QStringLiteral("BookTaskDatabase_saveBookTask"),
               QStringLiteral("insert into BookTask(userId, bookId, type, status, times)  values(?, ?, ?, ?, ?)"),
               {task->userId, task->bookId, task->type, task->status, task->times});
}

bool BookTaskDatabase::deleteBookTask(BookTask* task) {
    return run(QStringLiteral("BookTaskDatabase_deleteBookTask"),
               QStringLiteral("delete from BookTask where userId = ? and bookId = ?"), {task->userId, task->bookId});
}

bool BookTaskDatabase::updateBookTask(BookTask* task) {
    return run(QStringLiteral("BookTaskDatabase_updateBookTask"),
               QStringLiteral("update BookTask set status = ?, times = ? where userId = ? and bookId = ?"),
               {task->status, task->times, task->userId, task->bookId});
}
