/*
 * Looks the index up in sqlite_master and, when it is missing, has TransactionWriter delete the
 * superseded rows and create the index in one transaction.
 */
#include "library/db/UniqueRowsMigration.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "library/db/TransactionWriter.h"

#include <QDebug>
#include <QSqlQuery>

bool UniqueRowsMigration::apply(DataBase* table, const QString& connectionName, const QString& indexName,
                                const QString& deleteSuperseded, const QString& createIndex) {
    DatabaseConnection connection(table, connectionName);
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?"));
    query.bindValue(0, indexName);
    if (!query.exec() || !query.next()) return false;
    // The index is committed together with the deletion, so its presence marks both as done and
    // later calls end here.
    if (query.value(0).toInt() > 0) return true;

    // Each statement runs once, with no values.
    const bool migrated = TransactionWriter::write(query, {{deleteSuperseded, {QVariantMap()}},
                                                           {createIndex, {QVariantMap()}}});
    if (!migrated) qWarning().noquote() << "unique index" << indexName << "not made";
    return migrated;
}
