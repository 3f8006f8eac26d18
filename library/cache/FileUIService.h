#pragma once

#include "library/cache/FileType.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>

class BookTask;
class FileEntity;

// The shelf caches: the signed-in user's items by list, id, MD5 and category,
// the last search result, the guest shelf and the book tasks. The containers
// live for the whole run and change on the UI thread only (UiThread): a load
// on another thread goes through DataService::loadUserData and install.
//
// Invariants: an item of FileEBookList is in FileEBookMap under its bookId, in
// the group list of its categoryId and, when its md5FileName is not empty, in
// FileMD5Map under its bare MD5. Each group list ends with one add-tile
// placeholder (bookId PlaceholderBookId), which is in no other container.
class FileUIService {
public:
    // The add tile at the end of every category's list and of the guest list.
    static constexpr int PlaceholderBookId = -10;
    // Guest items carry ids below the placeholder's; server ids are 0 or more
    // and -1 marks an item the server does not know yet. A signed-in user's
    // new map that could not be added is kept on this device under an id
    // below the placeholder's too, until its add goes through.
    static bool isGuestBookId(int bookId) { return bookId < PlaceholderBookId; }
    // A map whose latest save on this device is not in the cloud yet.
    static bool hasUnsentMapSave(const FileEntity* item);
    // An id below the placeholder's and below every id of FileEBookMap.
    static int nextKeptBookId();
    // Gives a cached item of FileEBookMap another id; the lists and groups
    // hold it by pointer and keep it where it is.
    static void changeBookId(FileEntity* entity, int bookId);

    // Owns the entities.
    static QList<FileEntity*>* FileEBookList;
    static QMap<int, FileEntity*>* FileEBookMap;
    // Keyed by the bare MD5 (bareMd5); hashed, since a first sync fills it
    // with the whole library on the UI thread.
    static QHash<QString, FileEntity*>* FileMD5Map;
    // Owns the lists and the placeholders.
    static QMap<int, QList<FileEntity*>*>* FileEBookCategoryGroupMap;
    // Owns nothing; emptied with the entities it points to.
    static QList<FileEntity*>* SeachResultBookList;
    static QList<FileEntity*>* GuestBookList;
    static QMap<int, FileEntity*>* GuestBookMap;
    // Own their tasks.
    static QQueue<BookTask*>* BookUploadTaskQueue;
    static QQueue<BookTask*>* BookDownloadTaskQueue;
    static QMap<int, BookTask*>* UpLoadTaskMap;
    static QMap<int, BookTask*>* DownLoadTaskMap;

    // The MD5 of an md5FileName: the text before its last ".", when that dot is
    // not the first character; the whole text otherwise.
    static QString bareMd5(const QString& md5FileName);

    // Lists outside the caches that name the signed-in user's items (the
    // recent reads): an item the caches give up leaves them too, before it
    // can be freed, and clearUserBooks empties them. The list must be
    // unregistered before it goes.
    static void registerItemList(QList<FileEntity*>* list);
    static void unregisterItemList(QList<FileEntity*>* list);

    // What keeps an item across the event loop outside the caches (an open
    // map window, an upload, a download, a rename or a delete under way)
    // holds it: the caches may give the item up meanwhile (deleted on another
    // device, by a delete here, at a sign-out), but it is freed only once its
    // last holder has released it. Every hold has its release.
    static void hold(FileEntity* entity);
    static void release(FileEntity* entity);
    // Frees an item that is out of the caches, or leaves it to its last
    // holder's release. An item still in the caches is not freed.
    static void retire(FileEntity* entity);
    // True while the item is the signed-in user's item of its id or the
    // guest's: on the shelf.
    static bool isCached(const FileEntity* entity);

    // clearUserBooks, and frees the guest placeholder and empties the guest
    // containers; the guest items are left to their owner.
    static void clear();
    // Retires every item and placeholder and frees every group list of the
    // signed-in user, and empties the list, the maps, the groups, the search
    // result and the registered lists.
    static void clearUserBooks();
    // Puts a new item into the list, the id map, the MD5 map (cutting its
    // md5FileName to the bare MD5) and its category's group, creating the
    // group without a placeholder when missing. With atFront the item goes
    // first in the list and the group (ahead of the placeholder), else last
    // (before the placeholder when the group has one). The caches own it then.
    static void addToCache(FileEntity* entity, bool atFront);
    // The same with the two places chosen apart (a synced book goes last in
    // the list and first in its group).
    static void addToCache(FileEntity* entity, bool firstInList, bool firstInGroup);
    // Takes the item out of every container and registered list; it is not freed.
    static void clearFileFromCache(FileEntity* entity);
    // Retires every item of the category's group (taking it out of every
    // other container and registered list) and empties the group (which stays).
    static void clearByCategoryId(int categoryId);
    // Removes the item's book file, found only through libraryFilePath, unless
    // a row other than the item's own (userId, bookId) names the same file:
    // another user's, the guest's or another item's copy. False when the path
    // is refused, the file is shared or missing, or it stays.
    static bool deleteFile(const FileEntity* entity);
    // The item's book file in the library's book-file folder, canonical, or
    // empty when its bookPath does not name a library file or leads out of the
    // library folder (LibraryPathGuard). Deletes, copies, uploads and opens use it.
    static QString libraryFilePath(const FileEntity* entity);
    // The same for the item's thumbnail (coverPath) in the thumbnail folder.
    static QString libraryCoverPath(const FileEntity* entity);
    // The library folder, the separator and the relative path, for display.
    static QString getFileAllPath(const QString& relativePath);
    // Appends one new item per path: the user id, bookId -1, the path as
    // bookPath, the type its extension gives, isDownLoad 1. The caller owns them.
    static void makeBooks(const QStringList& paths, QList<FileEntity*>* list, const QString& userId);
    // Fills SeachResultBookList with the named items whose name contains the
    // keyword (case-sensitive), in list order, and returns it.
    static QList<FileEntity*>* seachByKeyword(const QString& keyword);
    // Appends the user's items of one type from the table, newest first; the
    // caller owns them. Any thread.
    static void loadBookByType(const QString& userId, FileType type, QList<FileEntity*>* list);
    // Adds the user's items from the table to the caches (clears nothing).
    static void loadBookByUserId(const QString& userId);
    // Adds loaded items (newest first) to the caches, which then own them. An
    // item stored with type 0 or 1 gets the type of its path's extension.
    static void addLoadedBooks(const QList<FileEntity*>& entities);

    // Adds the user's tasks from the table to the task containers.
    static void loadBookTask(const QString& userId);
    // Adds loaded tasks to the task containers, which then own them.
    static void addLoadedTasks(const QList<BookTask*>& tasks);
    // Frees every task and empties the task containers.
    static void clearBookTasks();
    // Table operations on one task; the containers are not touched.
    static void addBookTask(BookTask* task);
    static void deleteBookTask(BookTask* task);
    static void updateBookTask(BookTask* task);

private:
    // Takes the item out of the id map, the list of all items, the search
    // result, the MD5 map and the registered lists; not out of its group.
    static void forget(FileEntity* entity);

    static QList<QList<FileEntity*>*> itemLists;
    // The holds of each held item, and the held items the caches gave up.
    static QHash<FileEntity*, int> holds;
    static QSet<FileEntity*> givenUp;
};
