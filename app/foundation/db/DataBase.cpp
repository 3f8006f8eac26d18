#include "app/foundation/db/DataBase.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "app/foundation/util/UserOnlyFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>

DataBase::DataBase(QObject* parent) : QObject(parent) {}

void DataBase::init() {
    createTable();
}

QString DataBase::threadConnectionName(const QString& connectionName) {
    const auto threadId = reinterpret_cast<quintptr>(QThread::currentThreadId());
    return connectionName + QLatin1Char('_') + QString::number(threadId);
}

QSqlDatabase DataBase::open(const QString& connectionName) {
    databaseName = getDatabaseName();
    databaseType = getDatabaseType();
    // The database holds the sign-in token: a new file is made user-only
    // before SQLite creates it with the default mode.
    if (!databaseName.isEmpty() && !databaseName.startsWith(QLatin1Char(':'))
        && !QFileInfo::exists(databaseName))
        UserOnlyFiles::makeFile(databaseName);
    QSqlDatabase database = QSqlDatabase::addDatabase(databaseType, threadConnectionName(connectionName));
    database.setDatabaseName(databaseName);
    // Several threads write the one file; wait for a lock rather than fail.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    if (!database.open()) {
        database.close();
        return database;
    }
    // Creating and deleting the journal file (with its folder syncs) on every
    // commit would make each write cost tens of milliseconds. A truncated
    // journal keeps the same durability.
    QSqlQuery(database).exec(QStringLiteral("PRAGMA journal_mode=TRUNCATE"));
    return database;
}

void DataBase::close(QSqlDatabase& database) {
    const QString name = database.connectionName();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool DataBase::load(QSqlQuery* query, QList<QObject*>* list) {
    if (!query->exec()) {
        qDebug().noquote() << query->lastError().text();
        return false;
    }
    while (query->next()) list->append(createObject(*query));
    return true;
}

void DataBase::onConnection(const QString& connection, const std::function<void(QSqlQuery&)>& work) {
    DatabaseConnection open(this, connection);
    QSqlQuery query(open.database());
    work(query);
}

bool DataBase::exec(const QString& connection, const QString& statement, const QVariantMap& values,
                    const RowReader& eachRow, QSqlError* error) {
    bool ran = false;
    onConnection(connection, [&](QSqlQuery& query) {
        query.prepare(statement);
        for (auto value = values.cbegin(); value != values.cend(); ++value) query.bindValue(value.key(), value.value());
        ran = query.exec();
        if (!ran) {
            qDebug() << connection << query.lastError().text();
            if (error) *error = query.lastError();
        } else if (eachRow) {
            while (query.next()) eachRow(query);
        }
    });
    return ran;
}
