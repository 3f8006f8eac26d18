/*
 * Maps FileEntity objects to rows of the book table and back. Loads of whole rows run kSelect,
 * with or without a condition, and turn each row into a new entity through createObject. Writes
 * pass through saveRow, updateRow or deleteRow, which list a row's values once for two uses: named
 * pairs them with placeholders for a single statement, and boundStatement binds them by position
 * for applyBatch. createTable has to succeed before a save, because the upsert relies on the
 * unique index made there.
 */
#include "library/db/BookDatabase.h"

#include "app/foundation/db/SqliteStatement.h"
#include "app/foundation/record/FileEntity.h"
#include "library/db/BookBatch.h"
#include "library/db/TransactionWriter.h"
#include "library/db/UniqueRowsMigration.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// Every operation but createTable runs under this name (per thread, see DataBase::open).
const QString kConnection = QStringLiteral("ConfigDBService_count");

// createObject reads these columns by number, 0 for userId up to 13 for baseHash, so a change of
// order must be made in both places. The trailing space lets a where clause be appended.
const QString kSelect = QStringLiteral(
    "select userId, categoryId, bookId, bookName, bookPath, bookType, source,coverPath, author, publisher, "
    "isUpLoad, isDownLoad, times, baseHash from book ");

// SQLite accepts the conflict clause only while a unique index covers (userId, bookId). excluded
// is the row that was to be inserted, so a known pair takes over all its values, bookType and
// source included.
const QString kSave = QStringLiteral(
    "insert into book(bookId, userId, categoryId, bookName, bookPath, bookType, source, coverPath, author, "
    "publisher, isUpLoad, isDownLoad, times, baseHash)  values(:bookId, :userId, :categoryId, :bookName, :bookPath,"
    ":bookType, :source, :coverPath, :author, :publisher, :isUpLoad, :isDownLoad, :times, :baseHash) "
    "on conflict(userId, bookId) do update set categoryId = excluded.categoryId, bookName = excluded.bookName, "
    "bookPath = excluded.bookPath, bookType = excluded.bookType, source = excluded.source, "
    "coverPath = excluded.coverPath, author = excluded.author, publisher = excluded.publisher, "
    "isUpLoad = excluded.isUpLoad, isDownLoad = excluded.isDownLoad, times = excluded.times, "
    "baseHash = excluded.baseHash");

const QString kUpdate = QStringLiteral(
    "update book set bookName = :bookName, categoryId = :categoryId, bookPath = :bookPath, coverPath = :coverPath, "
    "author = :author, publisher = :publisher, isUpLoad = :isUpLoad, isDownLoad = :isDownLoad, times = :times, "
    "baseHash = :baseHash where bookId = :bookId and userId = :userId");

const QString kDelete = QStringLiteral("delete from book where bookId = :bookId and userId = :userId");

// The placeholders of each statement, in the order of a row's values (the
// order they first appear in its text, which numbers them for a bound run).
const QStringList kSaveNames{":bookId", ":userId", ":categoryId", ":bookName", ":bookPath", ":bookType", ":source",
                             ":coverPath", ":author", ":publisher", ":isUpLoad", ":isDownLoad", ":times", ":baseHash"};
// The key comes last here because the where clause does: baseHash is 10, bookId 11 and userId 12.
const QStringList kUpdateNames{":bookName", ":categoryId", ":bookPath", ":coverPath", ":author", ":publisher",
                               ":isUpLoad", ":isDownLoad", ":times", ":baseHash", ":bookId", ":userId"};
const QStringList kDeleteNames{":bookId", ":userId"};

// Each hands a row's values to put, in the order of the statement's names.
template <typename Put>
void saveRow(const FileEntity* entity, const QString& userId, Put&& put) {
    put(entity->bookId), put(userId), put(entity->categoryId), put(entity->bookName), put(entity->bookPath);
    put(entity->bookType), put(entity->source), put(entity->coverPath), put(entity->author);
    put(entity->md5FileName), put(entity->isUpLoad), put(entity->isDownLoad), put(entity->times);
    put(entity->baseHash);
}

template <typename Put>
void updateRow(const FileEntity* entity, const QString& userId, Put&& put) {
    put(entity->bookName), put(entity->categoryId), put(entity->bookPath), put(entity->coverPath);
    put(entity->author), put(entity->md5FileName), put(entity->isUpLoad), put(entity->isDownLoad);
    put(entity->times), put(entity->baseHash), put(entity->bookId), put(userId);
}

template <typename Put>
void deleteRow(const FileEntity* entity, const QString& userId, Put&& put) {
    put(entity->bookId), put(userId);
}

// A row's values under the statement's names, for a run of its own.
template <typename Row>
QVariantMap named(const QStringList& names, Row row) {
    // The row must put as many values as there are names, since k indexes the list directly. For a
    // delete, k = 0 gives :bookId and k = 1 gives :userId.
    QVariantMap values;
    int k = 0;
    row([&](const auto& value) { values.insert(names[k++], value); });
    return values;
}

// A statement run for each entity, its values bound by position: a sync
// writes tens of thousands of rows.
template <typename Row>
TransactionWriter::Statement boundStatement(const QString& text, const QList<FileEntity*>& entities, Row row) {
    TransactionWriter::Statement statement{text, {}};
    statement.boundRows = entities.size();
    // entities is captured by reference, so the list must outlive the statement; a temporary list
    // would be gone before the rows are bound. row is copied.
    statement.bindRow = [&entities, row](SqliteStatement& bound, int index) {
        const FileEntity* entity = entities[index];
        // SQLite numbers parameters from 1, hence the increment before each bind: a delete binds
        // bookId at 1 and userId at 2.
        int position = 0;
        row(entity, entity->userId, [&](const auto& value) { bound.bind(++position, value); });
    };
    return statement;
}
}  // namespace

BookDatabase::BookDatabase(QObject* parent) : AbstractDataBase(parent) {}

// The table must exist before the other steps, and duplicates must go before SQLite accepts the
// unique index. The select of baseHash fails on a table that lacks it, and only then does || run
// the alter. Null times count as 0 in the cleanup: of rows with times 5, 5 and null for one pair,
// the later written 5 stays.
bool BookDatabase::createTable() {
    const QString connection = QStringLiteral("BookDatabase_createTable");
    const bool created = exec(connection, QStringLiteral(
        "create table IF NOT EXISTS book (bookId INTEGER, userId TEXT, categoryId INTEGER, bookName TEXT, "
        "bookPath TEXT, bookDownloadPath TEXT, bookType INTEGER, source TEXT,coverPath TEXT, author TEXT, "
        "publisher TEXT, isUpLoad INTEGER, isDownLoad INTEGER, times INTEGER, baseHash TEXT)"));
    // Tables of older versions lack the column.
    const bool widened = exec(connection, QStringLiteral("select baseHash from book limit 0"))
                         || exec(connection, QStringLiteral("alter table book add column baseHash TEXT"));
    // Of several rows of one pair the one with the newest times stays (the
    // last written one among equal times).
    const bool unique = UniqueRowsMigration::apply(
        this, connection, QStringLiteral("book_userId_bookId"),
        QStringLiteral("delete from book where exists (select 1 from book as newer where newer.userId is book.userId "
                       "and newer.bookId is book.bookId and (ifnull(newer.times, 0) > ifnull(book.times, 0) or "
                       "(ifnull(newer.times, 0) = ifnull(book.times, 0) and newer.rowid > book.rowid)))"),
        QStringLiteral("create unique index if not exists book_userId_bookId on book(userId, bookId)"));
    return created && widened && unique;
}

// Null columns turn into 0 or an empty string, as baseHash does in rows written before the column
// was added.
QObject* BookDatabase::createObject(QSqlQuery query) {
    auto* entity = new FileEntity();
    entity->userId = query.value(0).toString();
    entity->categoryId = query.value(1).toInt();
    entity->bookId = query.value(2).toInt();
    entity->bookName = query.value(3).toString();
    entity->bookPath = query.value(4).toString();
    entity->bookType = query.value(5).toInt();
    entity->source = query.value(6).toString();
    entity->coverPath = query.value(7).toString();
    entity->author = query.value(8).toString();
    entity->md5FileName = query.value(9).toString();
    entity->isUpLoad = query.value(10).toInt();
    entity->isDownLoad = query.value(11).toInt();
    entity->times = query.value(12).toLongLong();
    entity->baseHash = query.value(13).toString();
    return entity;
}

// Appends and never clears, so a list that already holds entries keeps them, with the new entities
// behind them.
void BookDatabase::loadWith(const QString& statement, const QVariantMap& values, QList<QObject*>* list) {
    exec(kConnection, statement, values, [&](const QSqlQuery& row) { list->append(createObject(row)); });
}

void BookDatabase::loadByUserId(const QString& userId, QList<QObject*>* list) {
    loadWith(kSelect + QStringLiteral("where userId = :userId order by times desc"),
             {{QStringLiteral(":userId"), userId}}, list);
}

// instr compares plain text, so the underscore of a mind map name is no wildcard, as it would be
// with like. The excluded row is the exact pair: for user a and book 3, the row of user b with
// book 3 is still reported.
QStringList BookDatabase::otherBookPathsContaining(const QString& text, const QString& userId, int bookId) {
    QStringList paths;
    exec(kConnection,
         QStringLiteral("select bookPath from book where instr(bookPath, :text) > 0 "
                        "and not (userId = :userId and bookId = :bookId)"),
         {{QStringLiteral(":text"), text}, {QStringLiteral(":userId"), userId}, {QStringLiteral(":bookId"), bookId}},
         [&](const QSqlQuery& row) { paths.append(row.value(0).toString()); });
    return paths;
}

void BookDatabase::loadByType(const QString& userId, int bookType, QList<QObject*>* list) {
    loadWith(kSelect + QStringLiteral("where userId = :userId and bookType = :bookType order by times desc"),
             {{QStringLiteral(":userId"), userId}, {QStringLiteral(":bookType"), bookType}}, list);
}

// There is no order by here, so the rows come in no guaranteed order. Both the list and its
// entities are the caller's to delete.
QList<QObject*>* BookDatabase::loadAll() {
    auto* list = new QList<QObject*>();
    loadWith(kSelect, {}, list);
    return list;
}

QVariantMap BookDatabase::saveValues(const FileEntity* entity, const QString& userId) {
    return named(kSaveNames, [&](auto put) { saveRow(entity, userId, put); });
}

QVariantMap BookDatabase::updateValues(const FileEntity* entity, const QString& userId) {
    return named(kUpdateNames, [&](auto put) { updateRow(entity, userId, put); });
}

QVariantMap BookDatabase::deleteValues(const FileEntity* entity, const QString& userId) {
    return named(kDeleteNames, [&](auto put) { deleteRow(entity, userId, put); });
}

// The key uses the userId argument, not entity->userId, while applyBatch takes each entity's own.
bool BookDatabase::saveBookByUserId(FileEntity* entity, const QString& userId) {
    return exec(kConnection, kSave, saveValues(entity, userId));
}

void BookDatabase::updateBookByUserId(FileEntity* entity, QString userId) {
    exec(kConnection, kUpdate, updateValues(entity, userId));
}

bool BookDatabase::deleteBookByBookId(FileEntity* entity, const QString& userId) {
    return exec(kConnection, kDelete, deleteValues(entity, userId));
}

bool BookDatabase::updateBooks(const QList<FileEntity*>& entities) {
    BookBatch batch;
    batch.updated = entities;
    return applyBatch(batch);
}

bool BookDatabase::applyBatch(const BookBatch& batch) {
    // saveRow is a template and can't be handed over as a value; the lambda can, and its auto
    // parameter leaves the type of put to boundStatement.
    const auto save = [](const FileEntity* entity, const QString& userId, auto put) { saveRow(entity, userId, put); };
    const auto update = [](const FileEntity* entity, const QString& userId, auto put) {
        updateRow(entity, userId, put);
    };
    const auto remove = [](const FileEntity* entity, const QString& userId, auto put) {
        deleteRow(entity, userId, put);
    };
    // The statements refer to the lists of batch, which stay alive because the write ends before
    // this method returns.
    const QList<TransactionWriter::Statement> statements{boundStatement(kSave, batch.saved, save),
                                                         boundStatement(kUpdate, batch.updated, update),
                                                         boundStatement(kDelete, batch.removed, remove)};
    // Stays false unless the write runs and reports its commit, so a write that never starts
    // counts as failed.
    bool committed = false;
    onConnection(kConnection, [&](QSqlQuery& query) { committed = TransactionWriter::write(query, statements); });
    return committed;
}
