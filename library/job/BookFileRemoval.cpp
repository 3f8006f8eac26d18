/*
 * Deletes a book's file after comparing its guarded path with those of the other rows.
 */
#include "library/job/BookFileRemoval.h"

#include "library/cache/LibraryPathGuard.h"
#include "library/db/BookDatabase.h"

#include <QFile>
#include <QFileInfo>

bool BookFileRemoval::removeUnlessShared(const QString& bookPath, const QString& userId, int bookId) {
    const QString file = LibraryPathGuard::bookFilePath(bookPath);
    if (file.isEmpty()) return false;
    const QStringList others = BookDatabase().otherBookPathsContaining(QFileInfo(file).fileName(), userId, bookId);
    // The file name only narrows the rows: one of the same name in another folder does not keep
    // the file.
    for (const QString& other : others)
        if (LibraryPathGuard::bookFilePath(other) == file) return false;
    return QFile::remove(file);
}
