#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QSqlQuery;

// Writes many rows on one connection in one transaction: all, or none.
class TransactionWriter {
public:
    // One statement with the named values of each row it is run for: in a
    // map each, or in a list each in the order of valueNames.
    struct Statement {
        QString text;
        QList<QVariantMap> rows;
        QStringList valueNames = {};
        QList<QVariantList> valueRows = {};
    };

    // Runs the statements in order on the query's connection. IMMEDIATE takes
    // the write lock before the first row, so another process's writer cannot
    // make the transaction fail halfway. False (rolled back) when any row fails.
    static bool write(QSqlQuery& query, const QList<Statement>& statements);
};
