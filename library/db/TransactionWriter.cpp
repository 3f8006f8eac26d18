/*
 * Runs the given statements between BEGIN IMMEDIATE and COMMIT on the caller's query, and rolls
 * the transaction back at the first row that fails.
 */
#include "library/db/TransactionWriter.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

bool TransactionWriter::write(QSqlQuery& query, const QList<Statement>& statements) {
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
    bool written = true;
    for (const Statement& statement : statements) {
        if (statement.rows.isEmpty() && statement.valueRows.isEmpty()) continue;
        query.prepare(statement.text);
        for (const QVariantMap& row : statement.rows) {
            for (auto value = row.cbegin(); value != row.cend(); ++value) query.bindValue(value.key(), value.value());
            if (!(written = query.exec())) break;
        }
        // The test of written keeps a failed map row from being followed by list rows whose
        // success would hide it.
        for (int i = 0; written && i < statement.valueRows.size(); ++i) {
            const QVariantList& row = statement.valueRows[i];
            for (int k = 0; k < row.size(); ++k) query.bindValue(statement.valueNames[k], row[k]);
            written = query.exec();
        }
        if (!written) break;
    }
    if (!written) qDebug().noquote() << "transaction rolled back:" << query.lastError().text();
    // A COMMIT that fails falls through to ROLLBACK, so the connection is not left inside an open
    // transaction.
    if (written && query.exec(QStringLiteral("COMMIT"))) return true;
    query.exec(QStringLiteral("ROLLBACK"));
    return false;
}
