#pragma once

#include <QList>
#include <QString>

class FileEntity;
class QObject;

// What the application settings need of the `book` table: the one-time
// conversion of stored absolute paths into paths relative to the library
// folder. The library's table class implements it.
class BookTableInterface {
public:
    virtual ~BookTableInterface() = default;
    // Every row of every user as a new FileEntity, owned by the caller with the
    // list; an empty list when the query fails.
    virtual QList<QObject*>* loadAll() = 0;
    // Rewrites the row of each entity's (bookId, userId) from the entity, all
    // in one transaction: every row or (false) none. Creates no row.
    virtual bool updateBooks(const QList<FileEntity*>& entities) = 0;
};
