#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

class QSqlDriver;
struct sqlite3;
struct sqlite3_stmt;

// A statement prepared on the SQLite handle of an open QtSql connection and
// run for row after row, its values bound by position: a sync writes tens of
// thousands of rows in one transaction, and the driver's QVariant values and
// placeholder look-ups cost as much as the inserts. It runs inside whatever
// transaction the connection is in, and must go before its connection closes.
class SqliteStatement {
public:
    SqliteStatement(const QSqlDriver* driver, const QString& text);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the connection is no open SQLite one or the text did not prepare.
    bool isValid() const { return statement != nullptr; }
    // Values by position, from 1. A null text binds NULL, as the driver binds it.
    void bind(int index, const QString& text);
    void bind(int index, qint64 number);
    void bind(int index, int number) { bind(index, qint64(number)); }
    // Runs the statement once with the values bound, then clears them; false
    // when it failed (errorText() says why).
    bool run();
    QString errorText() const { return error; }

private:
    sqlite3* connection = nullptr;
    sqlite3_stmt* statement = nullptr;
    // The bound texts' bytes, kept until the run.
    QVarLengthArray<QByteArray, 16> texts;
    QString error;
};
