#pragma once

#include <QList>

class FileEntity;

// Row changes that one import reply or one sync merge makes to the `book`
// table, written together (BookDatabase::applyBatch). Each row belongs to its
// entity's own userId; the entities stay the caller's.
struct BookBatch {
    // Inserted, or written over the row of the same (bookId, userId).
    QList<FileEntity*> saved;
    // Written as BookDatabase::updateBookByUserId writes them.
    QList<FileEntity*> updated;
    // Rows of (bookId, userId) deleted.
    QList<FileEntity*> removed;
};
