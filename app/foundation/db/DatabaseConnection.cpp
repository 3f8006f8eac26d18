#include "app/foundation/db/DatabaseConnection.h"

#include "app/foundation/db/DataBase.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>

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
}  // namespace

DatabaseConnection::DatabaseConnection(DataBase* table, const QString& connectionName)
    : fileLock(lockFor(table->getDatabaseName())) {
    fileLock->lock();
    handle = table->open(connectionName);
}

DatabaseConnection::~DatabaseConnection() {
    DataBase::close(handle);
    fileLock->unlock();
}
