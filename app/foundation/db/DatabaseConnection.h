#pragma once

#include <QSqlDatabase>
#include <QString>

class DataBase;
class QRecursiveMutex;

// One operation's connection: opened by DataBase::open on construction,
// closed and removed from the registry on destruction. Queries made on it
// must be destroyed first (declare them after the connection).
//
// Operations of this process on one database file take turns: SQLite would
// otherwise make concurrent writers and readers wait in its busy handler,
// which sleeps for milliseconds at a time. Another process is still waited
// for through the busy time-out. An operation may open a nested one.
class DatabaseConnection {
public:
    DatabaseConnection(DataBase* table, const QString& connectionName);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    QSqlDatabase& database() { return handle; }

private:
    QRecursiveMutex* fileLock;
    QSqlDatabase handle;
};
