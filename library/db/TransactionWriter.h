#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class QSqlQuery;
class SqliteStatement;

// Writes many rows on one connection in one transaction: all, or none.
class TransactionWriter {
public:
    // One statement with the named values of each row it is run for, in a
    // map each; or, for many rows, run boundRows times on the connection's
    // own SQLite handle with bindRow(statement, row) binding them by position.
    struct Statement {
        QString text;
        QList<QVariantMap> rows;
        int boundRows = 0;
        std::function<void(SqliteStatement&, int row)> bindRow = {};
    };

    // Runs the statements in order on the query's connection. IMMEDIATE takes
    // the write lock before the first row, so another process's writer cannot
    // make the transaction fail halfway. False (rolled back) when any row fails.
    static bool write(QSqlQuery& query, const QList<Statement>& statements);
};
