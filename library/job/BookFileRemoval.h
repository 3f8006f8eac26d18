#pragma once

#include <QString>

// Removes a book file of the library that no other row names.
class BookFileRemoval {
public:
    // Removes the library file that the stored bookPath names, found only
    // through the library path guard, unless a row other than the item's own
    // (userId, bookId) names the same file: another user's or the guest's
    // copy. True when it was removed.
    static bool removeUnlessShared(const QString& bookPath, const QString& userId, int bookId);
};
