/*
 * Reads and writes text settings in the `config` table, keyed by owner, group and name. Reads go
 * through the inherited exec with a callback that copies column values out of a row. Replacing a
 * value means deleting its row and inserting a new one, both on one query object inside one
 * transaction. A mutex keeps the replacing writers of this object apart, while the database's own
 * write lock covers other connections.
 */
#include "app/foundation/db/ConfigDBService.h"

#include "app/foundation/db/DatabaseConnection.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

ConfigDBService::ConfigDBService(const QString& databaseFile) : databaseFile(databaseFile) {}

QString ConfigDBService::getDatabaseType() {
    return QStringLiteral("QSQLITE");
}

QString ConfigDBService::getDatabaseName() {
    return databaseFile;
}

// Rows are read as plain values through callbacks, so no object is built for them.
QObject* ConfigDBService::createObject(QSqlQuery) {
    return nullptr;
}

// The primary key is why writers delete before they insert: a second insert for the same owner,
// group and name would be refused.
bool ConfigDBService::createTable() {
    return exec(QStringLiteral("ConfigDBService_createTable"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS config (userId varchar, groupName varchar, name varchar, "
                               "value varchar, PRIMARY KEY(userId, groupName, name))"));
}

int ConfigDBService::count() {
    int rows = 0;
    exec(QStringLiteral("ConfigDBService_count"), QStringLiteral("SELECT count(*) FROM config"), {},
         [&](const QSqlQuery& query) { rows = query.value(0).toInt(); });
    return rows;
}

// The text stays null unless the callback runs, so a missing setting gives an empty result.
QString ConfigDBService::getValue(const QString& userId, const QString& groupName, const QString& name) {
    QString value;
    exec(QStringLiteral("ConfigDBService_getValue"),
         QStringLiteral("SELECT value FROM config WHERE groupName = :groupName and name = :name and userId = :userId"),
         {{QStringLiteral(":groupName"), groupName}, {QStringLiteral(":name"), name}, {QStringLiteral(":userId"), userId}},
         [&](const QSqlQuery& query) { value = query.value(0).toString(); });
    return value;
}

QHash<QString, QString> ConfigDBService::getValues(const QString& userId, const QString& groupName) {
    QHash<QString, QString> values;
    exec(QStringLiteral("ConfigDBService_getValues"),
         QStringLiteral("SELECT name, value FROM config WHERE groupName = :groupName and userId = :userId"),
         {{QStringLiteral(":groupName"), groupName}, {QStringLiteral(":userId"), userId}},
         [&](const QSqlQuery& query) { values.insert(query.value(0).toString(), query.value(1).toString()); });
    return values;
}

void ConfigDBService::setValue(const QString& userId, const QString& groupName, const QString& name,
                               const QString& value) {
    // The lock is declared before the connection and so released after it: the next writer starts
    // once this connection object is gone.
    QMutexLocker locker(&writeLock);
    DatabaseConnection connection(this, QStringLiteral("ConfigDBService_setValue"));
    QSqlQuery query(connection.database());
    // IMMEDIATE takes the write lock at once, so a concurrent writer waits in
    // the busy handler instead of failing halfway through the replacement.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return;
    deleteValue(userId, groupName, name, &query);
    // If the insert fails, the rollback also undoes the delete and the earlier value survives.
    const bool inserted = insertValue(userId, groupName, name, value, &query);
    query.exec(inserted ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

void ConfigDBService::setValues(const QString& userId, const QString& groupName,
                                const QList<QPair<QString, QString>>& values) {
    QMutexLocker locker(&writeLock);
    DatabaseConnection connection(this, QStringLiteral("ConfigDBService_setValues"));
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return;
    // Read inside the transaction, so no other connection can change the values between this
    // comparison and the writes.
    query.prepare(QStringLiteral("SELECT name, value FROM config WHERE userId = ? and groupName = ?"));
    query.bindValue(0, userId);
    query.bindValue(1, groupName);
    QHash<QString, QString> stored;
    // If this read fails the map stays empty, and the values are then all written as if new.
    if (query.exec())
        while (query.next()) stored.insert(query.value(0).toString(), query.value(1).toString());
    bool written = false;
    bool failed = false;
    for (const auto& [name, value] : values) {
        const auto found = stored.constFind(name);
        // With "a" stored as "1", the pairs a=1 and b=2 cause one write, for "b".
        if (found != stored.constEnd() && *found == value) continue;
        deleteValue(userId, groupName, name, &query);
        if (!insertValue(userId, groupName, name, value, &query)) {
            // One failed insert ends the loop, and the rollback below discards the values written
            // before it as well.
            failed = true;
            break;
        }
        written = true;
    }
    // With nothing written there is nothing to keep, and the rollback merely ends the transaction
    // and frees the write lock.
    query.exec(written && !failed ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

// Works on the caller's query, so within setValue() and setValues() it belongs to their
// transaction. Deleting a row that does not exist still counts as success.
bool ConfigDBService::deleteValue(const QString& userId, const QString& groupName, const QString& name,
                                  QSqlQuery* query) {
    query->clear();
    query->prepare(QStringLiteral("DELETE FROM config WHERE name = :name and userId = :userId and groupName = :group"));
    query->bindValue(QStringLiteral(":name"), name);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":group"), groupName);
    return query->exec();
}

bool ConfigDBService::insertValue(const QString& userId, const QString& groupName, const QString& name,
                                  const QString& value, QSqlQuery* query) {
    // Clearing drops the previous statement and its bindings before the shared query is prepared
    // again.
    query->clear();
    query->prepare(QStringLiteral("insert into config(userId, groupName, name, value) VALUES (?, ?, ?, ?)"));
    query->bindValue(0, userId);
    query->bindValue(1, groupName);
    query->bindValue(2, name);
    query->bindValue(3, value);
    // Failure is logged and returned, leaving the caller to roll back.
    if (query->exec()) return true;
    qDebug().noquote() << query->lastError().text();
    return false;
}

// A single statement needs no explicit transaction: SQLite commits it by itself.
void ConfigDBService::unsetValue(const QString& userId, const QString& groupName, const QString& name) {
    DatabaseConnection connection(this, QStringLiteral("ConfigDBService_unsetValue"));
    QSqlQuery query(connection.database());
    deleteValue(userId, groupName, name, &query);
}

// Removes the settings of every owner and group but keeps the table.
void ConfigDBService::deleteAll() {
    exec(QStringLiteral("ConfigDBService_deleteAll"), QStringLiteral("delete from config"));
}
