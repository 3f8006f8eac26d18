/*
 * Keeps the guest's shelf in step between the static list and map of FileUIService and the book
 * table. Adding starts on the calling thread, imports the files in one pool task, and returns by a
 * queued call to finishAdding, which puts the results on the shelf. The list is closed by a
 * placeholder item, and new books go in before it. Their ids count downwards from the smallest id
 * in the list.
 */
#include "library/import/BookGuestBookService.h"

#include "account/user/UserService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/cache/FileType.h"
#include "library/cache/FileTypeService.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookDatabase.h"
#include "library/import/FileAddService.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace {
bool isGuestBookType(int type) {
    return type == static_cast<int>(FileType::Epub) || type == static_cast<int>(FileType::Txt);
}
}  // namespace

void BookGuestBookService::loadGuestBook() {
    // The containers are static, so without this test a second call, even from another instance,
    // would append the same rows again.
    if (!FileUIService::GuestBookList->isEmpty()) return;
    QList<QObject*> rows;
    BookDatabase().loadByUserId(UserService::USER->userId, &rows);
    for (QObject* row : rows) {
        auto* entity = static_cast<FileEntity*>(row);
        entity->bookType = FileTypeService::getBookType(entity->bookPath);
        FileUIService::GuestBookList->append(entity);
        FileUIService::GuestBookMap->insert(entity->bookId, entity);
    }
    // Appended after the rows because addBook inserts at size - 1 and so relies on this item being
    // the last. It is not entered in the map.
    auto* placeholder = new FileEntity();
    placeholder->bookId = FileUIService::PlaceholderBookId;
    placeholder->bookType = static_cast<int>(FileType::Other);
    FileUIService::GuestBookList->append(placeholder);
}

int BookGuestBookService::getMinBookId() {
    // Starting from 0 keeps the result from being positive. With -3 and -5 in the list it is -5,
    // and addBook gives the next book -6.
    int smallest = 0;
    for (const FileEntity* entity : *FileUIService::GuestBookList) smallest = std::min(smallest, entity->bookId);
    return smallest;
}

void BookGuestBookService::addBooks(QStringList paths) {
    auto* entities = new QList<FileEntity*>();
    FileUIService::makeBooks(paths, entities, UserService::USER->userId);
    QThreadPool::globalInstance()->start([this, entities] {
        QList<FileEntity*> prepared;
        QString unreadable;
        for (FileEntity* entity : *entities) {
            // Taken before importFile, which may already have replaced bookPath with the library
            // path when it reports the book as unreadable.
            const QString name = QFileInfo(entity->bookPath).fileName();
            if (!isGuestBookType(FileTypeService::getBookType(entity->bookPath))) {
                delete entity;
                continue;
            }
            if (FileAddService::importFile(entity) == FileAddService::ImportResult::Imported) {
                prepared.append(entity);
                continue;
            }
            if (unreadable.isEmpty()) unreadable = QStringLiteral("以下电子书无法识别   :   ");
            unreadable += name + QStringLiteral("、");
            delete entity;
        }
        delete entities;
        // The shelf containers are not touched on the pool; the queued call takes the imported
        // entities to the thread of this object first.
        QMetaObject::invokeMethod(
            this, [this, prepared, unreadable] { finishAdding(prepared, unreadable); }, Qt::QueuedConnection);
    });
}

void BookGuestBookService::finishAdding(const QList<FileEntity*>& prepared, QString message) {
    QList<FileEntity*> added;
    for (FileEntity* entity : prepared) {
        // addBook returns false in two cases, and the map tells them apart. A duplicate is turned
        // down before it gets an id, so it is not in the map and is deleted here. An item whose
        // row could not be stored is already in the map under its new id, so it counts as added.
        if (addBook(entity) || FileUIService::GuestBookMap->value(entity->bookId) == entity) {
            added.append(entity);
            continue;
        }
        message += QStringLiteral(" 已经存在 : ") + entity->bookName + QLatin1Char('\n');
        delete entity;
    }
    emit addBooksFinish(added, message);
}

bool BookGuestBookService::addBook(FileEntity* entity) {
    // One library file per content: a second item on it would lose its file
    // when the first is deleted.
    for (const FileEntity* held : *FileUIService::GuestBookList)
        if (held->bookId != FileUIService::PlaceholderBookId && held->bookPath == entity->bookPath) return false;
    entity->userId = UserService::USER->userId;
    entity->bookId = getMinBookId() - 1;
    entity->isDownLoad = 1;
    const bool stored = BookDatabase().saveBookByUserId(entity, entity->userId);
    QList<FileEntity*>* list = FileUIService::GuestBookList;
    if (list->isEmpty())
        list->append(entity);
    else
        list->insert(list->size() - 1, entity);
    FileUIService::GuestBookMap->insert(entity->bookId, entity);
    return stored;
}

void BookGuestBookService::deleteBook(FileEntity* entity) {
    BookDatabase().deleteBookByBookId(entity, UserService::USER->userId);
    // The item has to leave the list before the test for a shared file below, or it would match
    // its own path and the file would stay.
    FileUIService::GuestBookList->removeOne(entity);
    FileUIService::GuestBookMap->remove(entity->bookId);
    // A guest item whose row could not be stored names the file only here.
    const bool shared = std::any_of(FileUIService::GuestBookList->cbegin(), FileUIService::GuestBookList->cend(),
                                    [entity](const FileEntity* other) { return other->bookPath == entity->bookPath; });
    if (!shared) FileUIService::deleteFile(entity);
    // Its map window, when one is open, keeps it until it closes.
    FileUIService::retire(entity);
}
