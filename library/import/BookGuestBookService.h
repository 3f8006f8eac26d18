#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class FileEntity;

// The guest's shelf: EPUB and TXT books kept only on this machine, under ids
// below the add tile's, in the guest containers of FileUIService and in the
// `book` table under the guest's user id. Lives on the UI thread; files are
// hashed, copied and converted on the global pool.
class BookGuestBookService : public QObject {
    Q_OBJECT
public:
    // Fills the guest containers from the table once, closing them with the
    // add tile; does nothing while the list holds anything.
    void loadGuestBook();
    // Brings the files into the library on the pool, then adds them on this
    // object's thread and emits addBooksFinish; keep the object until then.
    void addBooks(QStringList paths);
    // Adds an entity that FileAddService::importFile brought into the library:
    // a new id, its row, and its place before the add tile. False (nothing
    // added) for a book the guest shelf already holds, or when the row cannot
    // be stored (the item stays shown for this run).
    bool addBook(FileEntity* entity);
    // Removes the item, its row and, when no other item (the guest's or a
    // user's) names it, its library file; retires the entity (FileUIService::retire).
    void deleteBook(FileEntity* entity);
    // The smallest id of GuestBookList, or 0 when none is below 0.
    static int getMinBookId();

signals:
    // The items added (owned by the guest containers) and one line per file
    // that was not added.
    void addBooksFinish(QList<FileEntity*> added, QString message);

private:
    void finishAdding(const QList<FileEntity*>& prepared, QString message);
};
