#pragma once

#include "reader/engine/database/AbstractReaderDatabase.h"
#include "reader/engine/history/BookReadHistory.h"

#include <QString>

#include <optional>

// The last reading position of every user's books, in the table
// bookReadHistory, keyed by (book, user). A table made with the book alone as
// its key is widened when the table is created. Book first, user second in
// every operation.
class BookReadHistoryDBService : public AbstractReaderDatabase {
public:
    // The user's row of the book, if any.
    std::optional<BookReadHistory> loadHistory(const QString& bookId, const QString& userId);
    bool saveHistory(const BookReadHistory& history);
    // Changes the number only; the time stays that of the first save.
    bool updateHistory(const BookReadHistory& history);
    bool isExist(const QString& bookId, const QString& userId);
    bool deleteHistory(const QString& bookId, const QString& userId);

    bool createTable() override;
};
