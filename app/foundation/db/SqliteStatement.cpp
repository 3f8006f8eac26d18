/*
 * Compiles one SQL text on the raw sqlite3 handle of a QtSql connection, then serves repeated
 * rounds of bind() and run(), one per row. Between the two, texts owns the UTF-8 bytes that SQLite
 * merely points to.
 */
#include "app/foundation/db/SqliteStatement.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

SqliteStatement::SqliteStatement(const QSqlDriver* driver, const QString& text) {
    // The QSQLITE driver hands its connection out as "sqlite3*".
    const QVariant handle = driver && driver->isOpen() ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        error = QStringLiteral("not an open SQLite connection");
        return;
    }
    connection = *static_cast<sqlite3* const*>(handle.constData());
    if (connection == nullptr) return;
    if (sqlite3_prepare_v2(connection, text.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(connection));
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

// Finalizing a null statement does nothing, so this also suits one that never prepared.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement); }

void SqliteStatement::bind(int index, const QString& text) {
    if (text.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    texts.append(text.toUtf8());
    const QByteArray& bytes = texts.last();
    // The bytes stay put until the run: a moved QByteArray keeps its buffer.
    sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(), SQLITE_STATIC);
}

void SqliteStatement::bind(int index, qint64 number) { sqlite3_bind_int64(statement, index, number); }

bool SqliteStatement::run() {
    // Only SQLITE_DONE counts as success: a statement that yields a row stops at SQLITE_ROW and
    // returns false.
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done) error = QString::fromUtf8(sqlite3_errmsg(connection));
    // A reset keeps the bindings, so they are cleared separately, before texts frees the bytes
    // they point to.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    texts.clear();
    return done;
}
