#pragma once

#include "app/foundation/db/AbstractDataBase.h"
#include "app/foundation/db/BookTableInterface.h"

#include <QStringList>

struct BookBatch;
class FileEntity;

// The `book` table: one row per shelf item (book, font, image or mind map) of
// every user who signed in on this machine and of the guest shelf. The column
// publisher holds the item's md5FileName; the metadata publisher is not stored.
// Rows are unique per (userId, bookId): a save of a known pair overwrites it.
// Each operation runs on a connection of its own, so any thread may call it.
class BookDatabase : public AbstractDataBase, public BookTableInterface {
    Q_OBJECT
public:
    explicit BookDatabase(QObject* parent = nullptr);

    // Creates the table and its unique index; a table of an older version that
    // holds several rows of one (userId, bookId) keeps the newest of them.
    bool createTable() override;
    // A new FileEntity from the current row of a load; the caller owns it.
    QObject* createObject(QSqlQuery query) override;

    // The user's rows, newest times first, appended to the list.
    void loadByUserId(const QString& userId, QList<QObject*>* list);
    // The user's rows of one item type, newest first, appended to the list.
    void loadByType(const QString& userId, int bookType, QList<QObject*>* list);
    QList<QObject*>* loadAll() override;
    // The stored bookPaths that contain the text (a file name), of every row
    // but the one of (userId, bookId).
    QStringList otherBookPathsContaining(const QString& text, const QString& userId, int bookId);
    // Stores the entity as the row of (its bookId, userId); true when written.
    bool saveBookByUserId(FileEntity* entity, const QString& userId);
    // Rewrites name, category, paths, author, md5FileName, flags and times of
    // the row of (entity's bookId, userId); bookType and source stay.
    void updateBookByUserId(FileEntity* entity, QString userId);
    bool updateBooks(const QList<FileEntity*>& entities) override;
    // Deletes the row of (entity's bookId, userId); true when the statement ran.
    bool deleteBookByBookId(FileEntity* entity, const QString& userId);
    // Every change of the batch in one transaction on one connection: all of
    // them are written, or (false) none.
    bool applyBatch(const BookBatch& batch);

private:
    void loadWith(const QString& statement, const QVariantMap& values, QList<QObject*>* list);
    static QVariantMap saveValues(const FileEntity* entity, const QString& userId);
    static QVariantMap updateValues(const FileEntity* entity, const QString& userId);
    static QVariantMap deleteValues(const FileEntity* entity, const QString& userId);
};
