/*
 * Points the engine's tables at the application's SQLite file and rebuilds a table whose primary
 * key has too few columns. The rebuild checks the key, takes the write lock, checks again and only
 * then moves the rows.
 */
#include "reader/engine/database/AbstractReaderDatabase.h"

#include "reader/engine/config/ConfigCoreService.h"

#include <QDebug>
#include <QSqlError>

namespace {

// The number of columns in a table's primary key; 0 when the table is missing.
int primaryKeyColumns(QSqlQuery& query, const QString& table) {
    int count = 0;
    if (!query.exec("PRAGMA table_info(" + table + ")")) return 0;
    // Column 5 is the column's 1-based place in the primary key, 0 outside it.
    while (query.next())
        if (query.value(5).toInt() > 0) ++count;
    return count;
}

}  // namespace

QString AbstractReaderDatabase::getDatabaseType() { return QStringLiteral("QSQLITE"); }

QString AbstractReaderDatabase::getDatabaseName() { return ConfigCoreService::dataBaseName(); }

QObject* AbstractReaderDatabase::createObject(QSqlQuery) { return nullptr; }

bool AbstractReaderDatabase::widenPrimaryKey(const QString& connection, const QString& table, int keyColumns,
                                             const QString& createStatement, const QString& columns) {
    bool wide = true;
    onConnection(connection, [&](QSqlQuery& query) {
        auto narrow = [&] {
            const int found = primaryKeyColumns(query, table);
            // A missing table counts 0 and is not narrow, so it is left alone and the result stays
            // true.
            return found > 0 && found < keyColumns;
        };
        // Look again under the write lock, so two openings never move the rows twice.
        if (!narrow()) return;
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            wide = false;
            return;
        }
        if (!narrow()) {
            query.exec(QStringLiteral("ROLLBACK"));
            return;
        }
        const QString old = table + "_narrowkey";
        // The rename frees the name for createStatement, and the old rows are dropped only after
        // the copy. The chain stops at the first failure.
        const bool moved = query.exec("ALTER TABLE " + table + " RENAME TO " + old) && query.exec(createStatement) &&
                           query.exec("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " + old) &&
                           query.exec("DROP TABLE " + old);
        // Logged before the rollback, which would replace the query's last error.
        if (!moved) qDebug() << connection << query.lastError().text();
        wide = moved && query.exec(QStringLiteral("COMMIT"));
        if (!wide) query.exec(QStringLiteral("ROLLBACK"));
    });
    return wide;
}
