/*
 * Keeps one row per book and user, with every value bound to a named placeholder rather than
 * written into the statement. The table has to be created before the other operations can work on
 * it. Reading goes through loadHistory, which isExist also uses, while saving and updating are
 * separate steps that the caller chooses between.
 */
#include "reader/engine/history/BookReadHistoryDBService.h"

namespace {

const QString Table = QStringLiteral("bookReadHistory");

// The two-column key makes a second insert for the same book and user fail, and
// saveOrUpdateHistory relies on that failure to fall back to an update.
const QString CreateStatement = "CREATE TABLE IF NOT EXISTS " + Table +
                                " (bookId TEXT NOT NULL,userId TEXT NOT NULL,number INTEGER NOT NULL,"
                                "times INTEGER NOT NULL,PRIMARY KEY(bookId,userId))";

}  // namespace

bool BookReadHistoryDBService::createTable() {
    // IF NOT EXISTS leaves an older table as it is, key included, so the widening has to follow;
    // it is skipped when the first statement fails.
    return exec(QStringLiteral("BookReadHistoryDBService::createTable"), CreateStatement) &&
           widenPrimaryKey(QStringLiteral("BookReadHistoryDBService::createTable"), Table, 2, CreateStatement,
                           QStringLiteral("bookId,userId,number,times"));
}

std::optional<BookReadHistory> BookReadHistoryDBService::loadHistory(const QString& bookId, const QString& userId) {
    std::optional<BookReadHistory> found;
    exec(QStringLiteral("BookReadHistoryDBService::loadHistory"),
         "select userId, bookId, number, times FROM " + Table + " WHERE bookId = :bookId and userId = :userId",
         {{":bookId", bookId}, {":userId", userId}}, [&found](const QSqlQuery& row) {
             if (found) return;
             // Filled by position: the order of the selected columns must stay that of the
             // struct's fields.
             found = BookReadHistory{row.value(0).toString(), row.value(1).toString(), row.value(2).toLongLong(),
                                     row.value(3).toLongLong()};
         });
    return found;
}

bool BookReadHistoryDBService::saveHistory(const BookReadHistory& history) {
    return exec(QStringLiteral("BookReadHistoryDBService::saveHistory"),
                "insert into " + Table + "(userId, bookId, number, times) values(:userId, :bookId, :number, :times)",
                {{":userId", history.userId},
                 {":bookId", history.bookId},
                 {":number", history.number},
                 {":times", history.times}});
}

bool BookReadHistoryDBService::updateHistory(const BookReadHistory& history) {
    // In SQL an update that matches no row is not an error, so the row's existence has to be
    // settled beforehand.
    return exec(QStringLiteral("BookReadHistoryDBService::updateHistory"),
                " update " + Table + " set number = :number WHERE bookId = :bookId and userId = :userId",
                {{":number", history.number}, {":bookId", history.bookId}, {":userId", history.userId}});
}

bool BookReadHistoryDBService::isExist(const QString& bookId, const QString& userId) {
    return loadHistory(bookId, userId).has_value();
}

bool BookReadHistoryDBService::deleteHistory(const QString& bookId, const QString& userId) {
    return exec(QStringLiteral("BookReadHistoryDBService::deleteHistory"),
                "delete from " + Table + " where bookId = :bookId and  userId = :userId",
                {{":bookId", bookId}, {":userId", userId}});
}
