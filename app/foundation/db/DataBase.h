#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Base of every SQLite table class. Each operation of a table class opens a
// connection of its own, runs its statements on it and removes it before it
// returns, so no connection is shared between threads or outlives the
// operation (DatabaseConnection does the three steps).
class DataBase : public QObject {
    Q_OBJECT
public:
    explicit DataBase(QObject* parent = nullptr);

    // Driver name for the connection registry ("QSQLITE").
    virtual QString getDatabaseType() = 0;
    // The database file.
    virtual QString getDatabaseName() = 0;
    // Creates the class's table when it does not exist.
    virtual void createTable() = 0;
    // One record object from the query's current row; the caller owns it.
    virtual QObject* createObject(QSqlQuery query) = 0;

    void init();

    // Opens a connection registered under connectionName followed by "_" and
    // the calling thread's id: two threads running the same operation never
    // share a name. A connection that fails to open is returned closed and
    // unreported; statements on it fail. Remove it with close() (or with
    // QSqlDatabase::removeDatabase of its connectionName()) when done.
    QSqlDatabase open(const QString& connectionName);
    // Closes the connection, drops the caller's handle and removes the name.
    static void close(QSqlDatabase& database);
    // The name open() registers for connectionName on the calling thread.
    static QString threadConnectionName(const QString& connectionName);

    // Executes the prepared query and appends createObject() of every row, in
    // order. A failing query writes its error text as a debug message and
    // leaves the list as it was.
    void load(QSqlQuery* query, QList<QObject*>* list);

protected:
    QString databaseName;
    QString databaseType;
};
