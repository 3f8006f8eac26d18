#pragma once

#include "reader/engine/history/BookReadHistoryDBService.h"

// The read history of the open book, as the reading facade hands it out.
// Saves from every window are serialised by their caller.
class BookReadHistoryService {
public:
    // Creates the table when it is missing.
    BookReadHistoryService();

    std::optional<BookReadHistory> loadHistory(const QString& bookId, const QString& userId);
    // Updates the user's row of the book, or inserts it on the first save.
    bool saveOrUpdateHistory(const BookReadHistory& history);
    bool deleteHistory(const QString& bookId, const QString& userId);

private:
    BookReadHistoryDBService table;
};
