#pragma once

#include <QSqlDatabase>
#include <QString>

class DataBase;
class QRecursiveMutex;

// One operation's connection. Each thread keeps its connection to a database
// file open between operations (opening one costs a file open, the schema's
// parse and a pragma, tens of times at start-up): an operation takes the
// thread's connection to its table's file, or opens it with DataBase::open.
// Queries made on it must be destroyed first (declare them after the
// connection). A transaction an operation leaves open is rolled back when it
// ends, as closing the connection did. A connection whose file has been
// removed or replaced is closed, not reused; a thread's connections close
// when the thread ends (or, when it ends during the process's exit, with
// QtSql's table of connections), and with closeThreadConnections.
//
// Operations of this process on one database file take turns: SQLite would
// otherwise make concurrent writers and readers wait in its busy handler,
// which sleeps for milliseconds at a time. Another process is still waited
// for through the busy time-out. An operation may open a nested one, which
// shares the outer one's connection.
class DatabaseConnection {
public:
    DatabaseConnection(DataBase* table, const QString& connectionName);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    QSqlDatabase& database() { return handle; }

    // Closes and removes the calling thread's connections that no operation
    // is using.
    static void closeThreadConnections();
    // The lock under which this process's operations on the file take turns.
    static QRecursiveMutex* fileLockFor(const QString& databaseFile);

private:
    QRecursiveMutex* fileLock;
    QSqlDatabase handle;
    // False for a connection that is not kept: it failed to open, or its
    // database is no file. It is closed and removed when the operation ends.
    bool keptOpen = false;
};
