/*
 * Sets up and holds the state the server's parts share: options, database, keys, download secret
 * and log file. Construction is a chain in which each step needs the one before: the options name
 * the folder, the database opens inside it, and the schema must exist before the secret can be
 * read from it. Afterwards requests come here for change times, token lookups and log lines. The
 * database methods take no lock themselves and rely on the caller's, while the log has its own
 * mutex.
 */
#include "standin/Context.h"

#include "standin/Crypto.h"
#include "standin/OwnerOnlyFile.h"

#include <chrono>
#include <filesystem>

namespace standin {

namespace {

// Runs before any other member is built, so the folder exists when SQLite opens its file there. It
// returns a completed copy because Context holds its options as const.
StandInServer::Options prepared(StandInServer::Options options) {
    // With an empty name, dataPath() would give paths at the file system root, such as
    // "/standin.log".
    if (options.dataDir.empty()) throw std::invalid_argument("the stand-in needs a data folder");
    std::filesystem::create_directories(options.dataDir);
    // A clock passed in is kept. The default counts milliseconds since 1970 and follows the system
    // time, so it can jump back; nextChange() allows for that.
    if (!options.clock) {
        options.clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    return options;
}

// Runs on every start, and IF NOT EXISTS leaves present tables untouched. A column added here
// therefore reaches new databases only; an existing one needs its own step in withSchema().
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY AUTOINCREMENT, phone TEXT UNIQUE NOT NULL,
  nick TEXT NOT NULL, salt TEXT NOT NULL, hash TEXT NOT NULL, invitation TEXT NOT NULL,
  total_size INTEGER NOT NULL, checkin_day INTEGER NOT NULL DEFAULT -1,
  last_change INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, kind TEXT NOT NULL,
  created INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sms(phone TEXT PRIMARY KEY, code TEXT NOT NULL, sent INTEGER NOT NULL,
  tries INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS failures(kind TEXT NOT NULL, phone TEXT NOT NULL, first INTEGER NOT NULL,
  count INTEGER NOT NULL, PRIMARY KEY(kind, phone));
CREATE TABLE IF NOT EXISTS categories(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,
  parent_id INTEGER NOT NULL, name TEXT NOT NULL, is_default INTEGER NOT NULL, created INTEGER NOT NULL,
  changed INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS categories_by_change ON categories(user_id, changed);
CREATE TABLE IF NOT EXISTS books(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,
  category_id INTEGER NOT NULL, name TEXT NOT NULL, author TEXT NOT NULL, file_type INTEGER NOT NULL,
  book_path TEXT NOT NULL, md5_file_name TEXT NOT NULL, cover_path TEXT NOT NULL, source TEXT NOT NULL,
  object_name TEXT, object_hash TEXT, object_size INTEGER, is_upload INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL, changed INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS books_by_change ON books(user_id, changed);
CREATE TABLE IF NOT EXISTS positions(user_id INTEGER NOT NULL, book_id INTEGER NOT NULL,
  page_index INTEGER NOT NULL, changed INTEGER NOT NULL, PRIMARY KEY(user_id, book_id));
CREATE TABLE IF NOT EXISTS recent(user_id INTEGER NOT NULL, book_id INTEGER NOT NULL,
  read_at INTEGER NOT NULL, PRIMARY KEY(user_id, book_id));
CREATE TABLE IF NOT EXISTS objects(name TEXT PRIMARY KEY, size INTEGER NOT NULL, hash TEXT NOT NULL,
  stored INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS variants(name TEXT NOT NULL, hash TEXT NOT NULL, size INTEGER NOT NULL,
  stored INTEGER NOT NULL, PRIMARY KEY(name, hash));
CREATE TABLE IF NOT EXISTS blocks(ctx TEXT PRIMARY KEY, size INTEGER NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS marks(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,
  book_id TEXT NOT NULL, type INTEGER NOT NULL, data_type INTEGER NOT NULL, content TEXT NOT NULL,
  extension TEXT NOT NULL, color TEXT NOT NULL, background TEXT NOT NULL, start INTEGER NOT NULL,
  end INTEGER NOT NULL, deleted INTEGER NOT NULL, updated INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS marks_by_book ON marks(user_id, book_id, updated);
CREATE TABLE IF NOT EXISTS feedback(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER,
  contact TEXT NOT NULL, text TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS secrets(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS upgrade(id INTEGER PRIMARY KEY CHECK(id = 1), app_name TEXT, app_url TEXT,
  description TEXT, terminal TEXT, version TEXT, upgrade_type INTEGER, upgrade_num INTEGER,
  file_size INTEGER);
)SQL";

bool hasColumn(Database& db, const char* table, const std::string& column) {
    Database::Statement query(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
    while (query.step())
        if (query.text(1) == column) return true;
    return false;
}

// The schema first: the secret lives in the database. A data folder of an
// earlier version gets the columns it lacks, and its uploaded books the
// content they were bound to, which was then the one content of its name.
Database& withSchema(Database& db) {
    // Must come before the column check: for a missing table hasColumn() finds no rows, and the
    // ALTER TABLE after it would fail.
    db.exec(kSchema);
    // One column stands for both, since they are added in a single transaction. If a statement in
    // it fails, exec() throws before COMMIT, and the next start finds the column still absent and
    // tries again. Books whose object has no row in objects get NULL in both.
    if (!hasColumn(db, "books", "object_hash")) {
        db.exec("BEGIN; ALTER TABLE books ADD COLUMN object_hash TEXT; ALTER TABLE books ADD COLUMN object_size INTEGER;"
                "UPDATE books SET object_hash = (SELECT hash FROM objects WHERE name = books.object_name),"
                " object_size = (SELECT size FROM objects WHERE name = books.object_name)"
                " WHERE object_name IS NOT NULL; COMMIT;");
    }
    return db;
}

// A random secret kept in the database, made on the first start.
std::string secret(Database& db, const std::string& name) {
    // A fresh value is drawn on each call, but OR IGNORE drops it when the name already has one.
    // Reading the row back thus gives the same secret after every restart, and the row is sure to
    // exist.
    Database::Statement insert(db, "INSERT OR IGNORE INTO secrets(name, value) VALUES(?, ?)");
    insert.bind(1, name).bind(2, crypto::randomHex(32)).run();
    Database::Statement query(db, "SELECT value FROM secrets WHERE name = ?");
    query.bind(1, name);
    query.step();
    return query.text(0);
}

}  // namespace

// Members are built in the order the header declares them, whatever the order written here. Moving
// options or db below kit or urlSecret there would make these initialisers read unbuilt members.
Context::Context(StandInServer::Options given)
    : options(prepared(std::move(given))),
      db(options.dataDir + "/standin.sqlite"),
      kit(KitKeys::loadOrCreate(dataPath(KitKeys::FileName))),
      urlSecret(secret(withSchema(db), "download-url")) {
    std::filesystem::create_directories(dataPath("objects"));
    std::filesystem::create_directories(dataPath("blocks"));
    // Comes before fopen(), which would otherwise create the file with the process's default mode.
    OwnerOnlyFile::prepare(dataPath("standin.log"));
    // Appending keeps the lines of earlier runs. If opening fails, the pointer stays null and
    // logPrivately() skips the file.
    logFile = std::fopen(dataPath("standin.log").c_str(), "a");
}

Context::~Context() {
    if (logFile) std::fclose(logFile);
}

// Gives 0 for an unknown user, the same as for one without changes.
std::int64_t Context::lastChange(std::int64_t uid) {
    Database::Statement query(db, "SELECT last_change FROM users WHERE id = ?");
    query.bind(1, uid);
    return query.step() ? query.integer(0) : 0;
}

std::int64_t Context::nextChange(std::int64_t uid) {
    // With a last change of 1000, a clock at 5000 gives 5000, but a clock at 1000 or set back to
    // 400 gives 1001. Read and update must happen under one database lock, or two changes could
    // get the same time.
    const std::int64_t time = std::max(now(), lastChange(uid) + 1);
    Database::Statement update(db, "UPDATE users SET last_change = ? WHERE id = ?");
    update.bind(1, time).bind(2, uid).run();
    return time;
}

// The table holds only the SHA-256 of a token, so the given one is hashed before the lookup. Row
// ids start at 1, which leaves 0 free to mean nobody.
std::int64_t Context::userOfToken(const std::string& token) {
    if (token.empty()) return 0;
    Database::Statement query(db, "SELECT user_id FROM tokens WHERE hash = ? AND kind = 'user' AND ended = 0");
    query.bind(1, crypto::sha256Hex(token));
    return query.step() ? query.integer(0) : 0;
}

std::string Context::dataPath(const std::string& name) const { return options.dataDir + "/" + name; }

void Context::log(const std::string& line) {
    logPrivately(line);
    if (!options.quiet) std::fprintf(stderr, "standin: %s\n", line.c_str());
}

// The time is read under the lock, so lines stand in the order they were stamped. A clock function
// must not log, as the mutex is not recursive. Flushing each line keeps it if the process crashes.
void Context::logPrivately(const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    if (logFile) {
        std::fprintf(logFile, "%lld %s\n", static_cast<long long>(now()), line.c_str());
        std::fflush(logFile);
    }
}

}  // namespace standin
