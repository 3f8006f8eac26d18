#include "library/db/TransactionWriter.h"

#include "app/foundation/db/SqliteStatement.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs the statement for each bound row; false, with the reason, at the first that fails.
bool writeBound(QSqlQuery& query, const TransactionWriter::Statement& statement, QString* error) {
    SqliteStatement bound(query.driver(), statement.text);
    bool written = bound.isValid();
    for (int row = 0; written && row < statement.boundRows; ++row) {
        statement.bindRow(bound, row);
        written = bound.run();
    }
    if (!written) *error = bound.errorText();
    return written;
}

}  // namespace

bool TransactionWriter::write(QSqlQuery& query, const QList<Statement>& statements) {
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
    bool written = true;
    QString error;
    for (const Statement& statement : statements) {
        if (statement.boundRows > 0) {
            written = writeBound(query, statement, &error);
        } else if (!statement.rows.isEmpty()) {
            query.prepare(statement.text);
            for (const QVariantMap& row : statement.rows) {
                for (auto value = row.cbegin(); value != row.cend(); ++value) query.bindValue(value.key(), value.value());
                if (!(written = query.exec())) break;
            }
            if (!written) error = query.lastError().text();
        }
        if (!written) break;
    }
    if (!written) qDebug().noquote() << "transaction rolled back:" << error;
    if (written && query.exec(QStringLiteral("COMMIT"))) return true;
    query.exec(QStringLiteral("ROLLBACK"));
    return false;
}
