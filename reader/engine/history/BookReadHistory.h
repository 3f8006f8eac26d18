#pragma once

#include <QString>

// Where a user last was in a book: the packed position of the start of the
// last shown page, and when the book's row was first saved.
struct BookReadHistory {
    QString userId;    // "-1" for the guest
    QString bookId;    // the book's decimal shelf id
    qint64 number = 0;
    qint64 times = 0;  // ms since the epoch
};
