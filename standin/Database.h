#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

// The stand-in's SQLite file. One connection, used under `lock()` by one
// request at a time; write-ahead logging keeps every committed change across a
// crash of the process.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex); }
    void exec(const std::string& sql);
    std::int64_t lastInsertId() const;
    int changes() const;

    // A prepared statement with values bound by position (from 1). Statements
    // are prepared once per text and kept for the next use: a sync reply reads
    // a row per book.
    class Statement {
    public:
        Statement(Database& db, const char* sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& bind(int index, std::int64_t value);
        Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
        Statement& bind(int index, const std::string& value);
        Statement& bindNull(int index);
        // Steps once: true while there is a row.
        bool step();
        void run() { step(); }
        std::int64_t integer(int column) const;
        std::string text(int column) const;
        bool isNull(int column) const;

    private:
        Database& db;
        std::string sql;
        sqlite3_stmt* statement = nullptr;
    };

    // Runs the statements between construction and commit() as one; rolls
    // back when left without commit.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        void commit();

    private:
        Database& db;
        bool done = false;
    };

private:
    sqlite3_stmt* takePrepared(const char* sql);
    void keepPrepared(const std::string& sql, sqlite3_stmt* statement);

    sqlite3* connection = nullptr;
    std::mutex mutex;
    // Prepared statements not in use, by their text.
    std::mutex preparedMutex;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> prepared;
};

}  // namespace standin
