#include "app/foundation/db/DataBase.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "app/foundation/db/FileIdentity.h"
#include "app/foundation/util/UserOnlyFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QThread>

#include <typeinfo>
#include <utility>

namespace {
// The tables made or checked in this process, by file and table class, with
// the identity of the file they were made in. Checking a table takes a shared
// lock on the file, which waits behind any commit in progress, and each book's
// opening asks for its tables.
class MadeTables {
public:
    bool made(const QString& key, const QString& file) {
        FileIdentity now;
        if (!FileIdentity::of(file, &now)) return false;
        QMutexLocker locker(&lock);
        const auto found = files.constFind(key);
        return found != files.cend() && *found == now;
    }

    void remember(const QString& key, const QString& file) {
        FileIdentity identity;
        if (!FileIdentity::of(file, &identity)) return;
        QMutexLocker locker(&lock);
        files.insert(key, identity);
    }

private:
    QMutex lock;
    QHash<QString, FileIdentity> files;
};

// Never destroyed: a worker thread may make a table while the process exits.
MadeTables& madeTables() {
    static auto* tables = new MadeTables;
    return *tables;
}
}  // namespace

DataBase::DataBase(QObject* parent) : QObject(parent) {}

void DataBase::init() { initTogether({this}); }

void DataBase::initTogether(const std::vector<DataBase*>& tables) {
    if (tables.empty()) return;
    const QString file = tables.front()->getDatabaseName();
    // A database that is no file is new with each connection.
    const bool noFile = file.isEmpty() || file.startsWith(QLatin1Char(':'));
    std::vector<std::pair<DataBase*, QString>> keyed;
    for (DataBase* table : tables) {
        if (table->getDatabaseName() != file)
            table->init();
        else if (noFile)
            table->createTable();
        else
            keyed.emplace_back(table, file + QLatin1Char('\n') + QLatin1String(typeid(*table).name()));
    }
    auto notMade = [&keyed, &file] {
        std::vector<std::pair<DataBase*, QString>> left;
        for (const auto& each : keyed)
            if (!madeTables().made(each.second, file)) left.push_back(each);
        return left;
    };
    if (notMade().empty()) return;
    // Under the file's lock, which the creation's own statements take too: a
    // second caller waits for a creation in progress and then finds it made.
    QMutexLocker locker(DatabaseConnection::fileLockFor(file));
    const std::vector<std::pair<DataBase*, QString>> left = notMade();
    if (left.size() > 1) {
        DatabaseConnection connection(left.front().first, QStringLiteral("DataBase_initTogether"));
        QSqlQuery query(connection.database());
        // Deferred: where every table exists, the check only reads.
        if (query.exec(QStringLiteral("BEGIN"))) {
            bool made = true;
            for (const auto& each : left) made = made && each.first->createTable();
            if (made && query.exec(QStringLiteral("COMMIT"))) {
                for (const auto& each : left) madeTables().remember(each.second, file);
                return;
            }
            query.exec(QStringLiteral("ROLLBACK"));
        }
    }
    // One at a time: a table whose update begins a transaction of its own.
    for (const auto& each : left)
        if (each.first->createTable()) madeTables().remember(each.second, file);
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
