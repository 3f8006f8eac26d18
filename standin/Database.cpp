/*
 * Wraps one SQLite connection and lends out compiled statements by their SQL text. A Statement
 * takes an idle one, or compiles it, and hands it back when destroyed; it must not outlive the
 * Database. The connection is opened without SQLite's own mutex, so threads have to take turns
 * through lock(), while preparedMutex guards just the idle statements. Failures to open, prepare,
 * step or execute surface as std::runtime_error.
 */
#include "standin/Database.h"

#include "standin/OwnerOnlyFile.h"

#include <sqlite3.h>

#include <unistd.h>

#include <stdexcept>

namespace standin {

Database::Database(const std::string& path) {
    // SQLite gives its -wal and -shm files the mode of the database file.
    OwnerOnlyFile::prepare(path);
    // Companions left by an earlier run already have a mode of their own, so they are prepared
    // too.
    for (const char* companion : {"-wal", "-shm"})
        if (::access((path + companion).c_str(), F_OK) == 0) OwnerOnlyFile::prepare(path + companion);
    if (sqlite3_open_v2(path.c_str(), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and must be
        // closed. The text is copied first because it belongs to the handle.
        const std::string message = connection ? sqlite3_errmsg(connection) : "out of memory";
        sqlite3_close(connection);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    // Waits up to five seconds for another connection's lock before reporting busy.
    sqlite3_busy_timeout(connection, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
}

// Finalizing comes first, since sqlite3_close() refuses to close while statements remain.
Database::~Database() {
    for (auto& entry : prepared) {
        for (sqlite3_stmt* statement : entry.second) sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
}

// A statement leaves the map while in use, so a nested use of the same text gets another one
// instead of disturbing the outer rows.
sqlite3_stmt* Database::takePrepared(const char* sql) {
    {
        std::lock_guard<std::mutex> guard(preparedMutex);
        auto idle = prepared.find(sql);
        if (idle != prepared.end() && !idle->second.empty()) {
            sqlite3_stmt* statement = idle->second.back();
            idle->second.pop_back();
            return statement;
        }
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(connection));
    }
    return statement;
}

// The result of the reset is ignored: it repeats an error of the last step, which step() has
// already thrown.
void Database::keepPrepared(const std::string& sql, sqlite3_stmt* statement) {
    // Ready for its next use: no row in progress, no values bound.
    sqlite3_reset(statement);
    // A reset alone keeps bound values, which would leak into the next use.
    sqlite3_clear_bindings(statement);
    // A statement nested in another of its text is the only one kept twice.
    constexpr std::size_t kKeptPerText = 2;
    {
        std::lock_guard<std::mutex> guard(preparedMutex);
        std::vector<sqlite3_stmt*>& idle = prepared[sql];
        if (idle.size() < kKeptPerText) {
            idle.push_back(statement);
            return;
        }
    }
    sqlite3_finalize(statement);
}

// May hold several statements; those before a failing one stay in effect unless a transaction
// encloses them.
void Database::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

// Both report on the connection's latest write, so read them before the lock is released.
std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(connection); }
int Database::changes() const { return sqlite3_changes(connection); }

Database::Statement::Statement(Database& db, const char* sql)
    : db(db), sql(sql), statement(db.takePrepared(sql)) {}

Database::Statement::~Statement() { db.keepPrepared(sql, statement); }

Database::Statement& Database::Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement, index, value);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound and gone before step().
Database::Statement& Database::Statement::bind(int index, const std::string& value) {
    sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Database::Statement& Database::Statement::bindNull(int index) {
    sqlite3_bind_null(statement, index);
    return *this;
}

bool Database::Statement::step() {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db.connection));
}

// Columns count from 0, unlike bind positions. NULL reads as 0.
std::int64_t Database::Statement::integer(int column) const { return sqlite3_column_int64(statement, column); }

// NULL reads as empty text; isNull() tells them apart. The byte count is asked after the text, as
// fetching may convert the value.
std::string Database::Statement::text(int column) const {
    const auto* data = sqlite3_column_text(statement, column);
    return data ? std::string(reinterpret_cast<const char*>(data),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

bool Database::Statement::isNull(int column) const {
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

// IMMEDIATE takes the write lock at once, so waiting happens here and not halfway through.
// Transactions do not nest: a second BEGIN throws.
Database::Transaction::Transaction(Database& db) : db(db) { db.exec("BEGIN IMMEDIATE"); }

// Swallows errors, because an exception leaving a destructor would end the process.
Database::Transaction::~Transaction() {
    if (!done) {
        try {
            db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Database::Transaction::commit() {
    db.exec("COMMIT");
    // Set only after COMMIT succeeded; if that throws, the destructor still rolls back.
    done = true;
}

}  // namespace standin
