/*
 * Decides between inserting and updating a row of the history table, which the constructor sets up
 * before any call.
 */
#include "reader/engine/history/BookReadHistoryService.h"

BookReadHistoryService::BookReadHistoryService() { table.init(); }

std::optional<BookReadHistory> BookReadHistoryService::loadHistory(const QString& bookId, const QString& userId) {
    return table.loadHistory(bookId, userId);
}

bool BookReadHistoryService::saveOrUpdateHistory(const BookReadHistory& history) {
    // An existing row keeps its first time: history.times reaches the table only through the
    // insert below.
    if (table.isExist(history.bookId, history.userId)) return table.updateHistory(history);
    // Another save may have made the row since the look-up: then update it.
    return table.saveHistory(history) || table.updateHistory(history);
}

bool BookReadHistoryService::deleteHistory(const QString& bookId, const QString& userId) {
    return table.deleteHistory(bookId, userId);
}
