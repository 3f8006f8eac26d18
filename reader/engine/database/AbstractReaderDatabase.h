#pragma once

#include "app/foundation/db/DataBase.h"

#include <QSqlQuery>
#include <QString>

// The base of the reading engine's tables, which live in the application's
// one database file. Their statements run through DataBase::exec.
class AbstractReaderDatabase : public DataBase {
public:
    QString getDatabaseType() override;
    QString getDatabaseName() override;
    // The engine's records are plain values that the typed loads of each
    // table build; no table here makes record objects.
    QObject* createObject(QSqlQuery query) override;

protected:
    // Brings a table made with a narrower primary key to the current layout:
    // when the table's key has fewer columns than keyColumns, its rows move
    // into a table made by createStatement, in one transaction, and nothing
    // changes when any step fails. False when the key stays narrower.
    bool widenPrimaryKey(const QString& connection, const QString& table, int keyColumns,
                         const QString& createStatement, const QString& columns);
};
