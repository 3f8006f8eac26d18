#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class QSqlError;

// Base of every SQLite table class. Each operation of a table class runs its
// statements on the calling thread's connection to the table's file, which no
// other thread uses (DatabaseConnection keeps it between operations).
class DataBase : public QObject {
    Q_OBJECT
public:
    explicit DataBase(QObject* parent = nullptr);

    // Driver name for the connection registry ("QSQLITE").
    virtual QString getDatabaseType() = 0;
    // The database file.
    virtual QString getDatabaseName() = 0;
    // Creates the class's table when it does not exist, or brings an older
    // layout of it up to date. False when it could not.
    virtual bool createTable() = 0;
    // One record object from the query's current row; the caller owns it.
    virtual QObject* createObject(QSqlQuery query) = 0;

    // Runs createTable() once in the process for each file and table class:
    // once it succeeded, a later call touches no database unless the file has
    // been removed or replaced since. A call while another thread runs the
    // same table's creation waits for it.
    void init();
    // init() of several tables, made in one transaction where they share the
    // first one's file: a new file's creations commit, and wait for the disk,
    // once. A table whose creation needs a transaction of its own (or any
    // failure) has them made one at a time, as init() does.
    static void initTogether(const std::vector<DataBase*>& tables);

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
    // order. False when the query failed: its error text goes to the debug log,
    // stays in query->lastError() for the caller, and the list is left as it was.
    bool load(QSqlQuery* query, QList<QObject*>* list);

protected:
    using RowReader = std::function<void(const QSqlQuery&)>;

    // Runs one statement on the thread's connection (connection names the
    // operation, class::operation, in the debug log), with the values bound
    // by placeholder name; each result row goes to eachRow. False when the statement did not run: the
    // error goes to the debug log and, when asked for, to *error. No value is
    // ever pasted into statement text.
    bool exec(const QString& connection, const QString& statement, const QVariantMap& values = {},
              const RowReader& eachRow = {}, QSqlError* error = nullptr);

    // Hands a query on the thread's connection to the table's file to work.
    void onConnection(const QString& connection, const std::function<void(QSqlQuery&)>& work);

    QString databaseName;
    QString databaseType;
};
