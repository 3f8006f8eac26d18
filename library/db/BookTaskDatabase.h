#pragma once

#include "app/foundation/db/AbstractDataBase.h"

class BookTask;

// The `BookTask` table: books of a user still to be uploaded or downloaded,
// addressed by (userId, bookId). Each operation runs on a connection of its
// own, so any thread may call it.
class BookTaskDatabase : public AbstractDataBase {
    Q_OBJECT
public:
    explicit BookTaskDatabase(QObject* parent = nullptr);

    bool createTable() override;
    // A new BookTask from the current row of a load; the caller owns it.
    QObject* createObject(QSqlQuery query) override;

    // A new list, owned by the caller, of the user's tasks.
    QList<QObject*>* loadByUserId(const QString& userId);
    bool saveBookTask(BookTask* task);
    bool deleteBookTask(BookTask* task);
    // Writes status and times; the type stays.
    bool updateBookTask(BookTask* task);
};
