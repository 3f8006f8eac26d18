#include "app/foundation/db/DatabaseConnection.h"

#include "app/foundation/db/DataBase.h"
#include "app/foundation/db/FileIdentity.h"
#include "app/foundation/util/ProcessState.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {
// One lock per database file, kept for the whole run (a handful of files) and
// never destroyed, so an operation on a worker thread at exit finds it intact.
QRecursiveMutex* lockFor(const QString& databaseFile) {
    static QMutex registryLock;
    static auto* locks = new QHash<QString, QRecursiveMutex*>;
    QMutexLocker locker(&registryLock);
    QRecursiveMutex*& lock = (*locks)[databaseFile];
    if (!lock) lock = new QRecursiveMutex;
    return lock;
}

// False while the connection is inside a transaction.
bool autocommit(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) return true;
    auto* connection = *static_cast<sqlite3* const*>(handle.data());
    return !connection || sqlite3_get_autocommit(connection) != 0;
}

struct KeptConnection {
    QString file;
    QString type;
    QString name;
    // The file the connection was opened on.
    FileIdentity identity;
    int users = 0;
};

// QtSql's table of named connections is a static of its library, destroyed at
// the process's exit while threads may still be ending: a QThread's wait, and
// with it a pool's waitForDone, returns before the thread's thread_local
// objects are destroyed, and some pools are never waited for. A thread that
// ends after the table is gone leaves its connections to the table's own
// teardown, which closed them (every operation has committed or rolled back).
std::mutex& registryLock() {
    static auto* lock = new std::mutex;  // used after the statics are destroyed
    return *lock;
}
bool registryGone = false;  // under registryLock()

void markRegistryGone() {
    const std::lock_guard<std::mutex> locker(registryLock());
    registryGone = true;
}

// Called once a connection is in the table, which therefore exists: exit
// handlers run in the reverse order of their registration, so this one runs
// before the table's destructor.
void watchRegistry() {
    static const bool watched = (std::atexit(markRegistryGone), true);
    (void)watched;
}

// A few files at most are in use at a time; more are closed, least recently
// used first.
constexpr std::size_t kKeptPerThread = 4;

// The calling thread's open connections, the most recently used last.
class ThreadConnections {
public:
    ~ThreadConnections() {
        const std::lock_guard<std::mutex> locker(registryLock());
        if (!registryGone) closeIdle();
    }

    KeptConnection* find(const QString& file, const QString& type) {
        for (auto& kept : connections)
            if (kept.file == file && kept.type == type) return &kept;
        return nullptr;
    }

    KeptConnection* named(const QString& name) {
        for (auto& kept : connections)
            if (kept.name == name) return &kept;
        return nullptr;
    }

    KeptConnection* add(KeptConnection kept) {
        watchRegistry();
        connections.push_back(std::move(kept));
        while (connections.size() > kKeptPerThread) {
            const auto idle = std::find_if(connections.begin(), connections.end(),
                                           [](const KeptConnection& each) { return each.users == 0; });
            if (idle == connections.end()) break;
            close(idle->name);
            connections.erase(idle);
        }
        return &connections.back();
    }

    void used(KeptConnection* kept) {
        const auto at = connections.begin() + (kept - connections.data());
        std::rotate(at, at + 1, connections.end());
    }

    void drop(KeptConnection* kept) {
        close(kept->name);
        connections.erase(connections.begin() + (kept - connections.data()));
    }

    void closeIdle() {
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const KeptConnection& kept) {
                                             if (kept.users > 0) return false;
                                             close(kept.name);
                                             return true;
                                         }),
                          connections.end());
    }

private:
    static void close(const QString& name) {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        DataBase::close(database);
    }

    std::vector<KeptConnection> connections;
};

thread_local ThreadConnections threadConnections;
}  // namespace

static const bool connectionsReset = (ProcessState::registerReset(&DatabaseConnection::closeThreadConnections), true);

DatabaseConnection::DatabaseConnection(DataBase* table, const QString& connectionName)
    : fileLock(lockFor(table->getDatabaseName())) {
    fileLock->lock();
    const QString file = table->getDatabaseName();
    const QString type = table->getDatabaseType();
    if (file.isEmpty() || file.startsWith(QLatin1Char(':'))) {
        handle = table->open(connectionName);
        return;
    }
    if (KeptConnection* kept = threadConnections.find(file, type)) {
        FileIdentity now;
        // A nested operation shares the open connection as it is.
        if (kept->users > 0 || (FileIdentity::of(file, &now) && now == kept->identity)) {
            ++kept->users;
            handle = QSqlDatabase::database(kept->name, false);
            keptOpen = true;
            threadConnections.used(kept);
            return;
        }
        threadConnections.drop(kept);
    }
    handle = table->open(QStringLiteral("kept:") + type + QLatin1Char(':') + file);
    FileIdentity identity;
    if (!handle.isOpen() || !FileIdentity::of(file, &identity)) return;
    threadConnections.add({file, type, handle.connectionName(), identity, 1});
    keptOpen = true;
}

DatabaseConnection::~DatabaseConnection() {
    if (!keptOpen) {
        DataBase::close(handle);
    } else if (KeptConnection* kept = threadConnections.named(handle.connectionName());
               kept && --kept->users == 0 && !autocommit(handle)) {
        // Left open by an operation that stopped halfway: closing the
        // connection used to end it, and the next operation must not run in it.
        QSqlQuery(handle).exec(QStringLiteral("ROLLBACK"));
    }
    handle = QSqlDatabase();
    fileLock->unlock();
}

void DatabaseConnection::closeThreadConnections() { threadConnections.closeIdle(); }

QRecursiveMutex* DatabaseConnection::fileLockFor(const QString& databaseFile) { return lockFor(databaseFile); }
