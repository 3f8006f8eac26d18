#pragma once

#include "app/foundation/db/DataBase.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

#include <functional>

// The base of the reading engine's tables, which live in the application's
// one database file. Every statement runs on a connection of its own and binds
// every value; no value is ever pasted into statement text.
class AbstractReaderDatabase : public DataBase {
public:
    QString getDatabaseType() override;
    QString getDatabaseName() override;
    // The engine's records are plain values that the typed loads of each
    // table build; no table here makes record objects.
    QObject* createObject(QSqlQuery query) override;

protected:
    using RowReader = std::function<void(const QSqlQuery&)>;

    // Runs one statement on a connection named after the operation (class::operation), with the
    // values bound by placeholder name; each result row goes to eachRow. False
    // when the statement did not run (the error goes to the debug log).
    bool exec(const QString& connection, const QString& statement, const QVariantMap& values = {},
              const RowReader& eachRow = {});

    // Brings a table made with a narrower primary key to the current layout:
    // when the table's key has fewer columns than keyColumns, its rows move
    // into a table made by createStatement, in one transaction, and nothing
    // changes when any step fails.
    void widenPrimaryKey(const QString& connection, const QString& table, int keyColumns,
                         const QString& createStatement, const QString& columns);

private:
    // Opens a connection of its own, hands a query on it to work, then closes
    // and removes the connection: none outlives the operation.
    void onConnection(const QString& connection, const std::function<void(QSqlQuery&)>& work);
};
