#pragma once

#include "library/request/LibraryRequestService.h"

#include <QList>
#include <QString>

class FileEntity;
class JsonListReceiver;

// The client of the API server for books: one builder per book endpoint, each
// with the header "token", and the row operations on
// the `book` table. A builder returns at once; the listener receives the reply
// on a request-pool thread and is deleted after it (downLoadBookFile's is not).
// Every "param" value is text, numbers in decimal.
class FileEntityService : public LibraryRequestService {
    Q_OBJECT
public:
    // "/api/book/v1/checkFileStorage": "data" = the file size in bytes.
    void checkFileStorage(qint64 fileSize, QString token, BusinessResultListener* listener);
    // "/doc/sevenfile/v1/exists": "data" = the file's name in cloud storage,
    // and "fileHash" = the MD5 of the client's own copy when it has one (the
    // server then speaks only of a stored file of that content).
    void checkFileExist(QString token, QString cloudFileName, QString fileHash, BusinessResultListener* listener);
    // "/api/book/v1/add/batch": one request for every entity of the list, all
    // with the target categoryId (its body is written here, see the source).
    void addBookksToServer(QString token, int categoryId, QList<FileEntity*>* entities,
                           BusinessResultListener* listener);
    // "/api/book/v1/getPageIndex": "lastSyncDate". A list per book read: it
    // may be as long as the library (AbstractService::startList).
    void loadReadPositionFromServer(QString token, qint64 lastSyncDate, BusinessResultListener* listener);
    // "/api/book/v1/savePageIndex": "bookId", "pageIndex" (the packed position).
    void saveReadPositionToServer(QString token, qint64 bookId, qint64 position, BusinessResultListener* listener);
    // "/api/book/v1/saveLatestReadBook": "data" = the book id.
    void saveRecentReadToServer(QString token, int bookId, BusinessResultListener* listener);
    // "/api/book/v1/getReadBookRecords": no "param" member at all.
    void loadRecentReadToServer(QString token, BusinessResultListener* listener);
    // "/api/book/v1/del": "data" = the book's bookId.
    void deleteBookToServer(QString token, FileEntity* book, BusinessResultListener* listener);
    // "/api/book/v1/changeCategory": "bookId", "categoryId" (already the new one).
    void changeBookCategoryToServer(QString token, FileEntity* book, BusinessResultListener* listener);
    // "/api/book/v1/edit": "id" = bookId, "bookName" (already the new name).
    void editFileEntity(QString token, FileEntity* book, BusinessResultListener* listener);
    // "/api/book/v1/sync": "lastSyncDate", "syncType". The reply lists every
    // book changed since then, the whole library at the first sync: its books
    // reach the receiver one by one as the reply arrives (AbstractService::startList).
    void syncBookFromServer(QString token, qint64 lastSyncDate, int syncType, BusinessResultListener* listener,
                            JsonListReceiver* receiver);
    // "/api/book/v1/confirm": "bookId", "md5FileName", "fileSize", and
    // "fileHash", the MD5 of the client's own copy, which the stored file
    // must have to be bound to the book.
    void confirmBookFileToServer(FileEntity* book, QString token, QString md5FileName, qint64 fileSize,
                                 QString fileHash, BusinessResultListener* listener);
    // "/doc/sevenfile/v1/token": "data" = bookId. The reply is an upload
    // token for the book's file alone and for this user, which every upload
    // goes up with: the application holds no key of the store. As a
    // credential it is asked for with the user's token like the others.
    void loadBookUploadToken(QString token, FileEntity* book, BusinessResultListener* listener);
    // A GET of the address with the header "token" (the resource host serves
    // a stored file to a user whose library holds it), streamed into the local
    // file on a thread of its own, with progress; the listener is not deleted
    // by the request layer.
    void downLoadBookFile(QString token, QString url, QString localFilePath, BusinessResultListener* listener);

    // Row operations under the entity's own userId; the caches are not touched.
    // Inserts the row, or writes over the row of the same (bookId, userId).
    static bool saveBook(FileEntity* entity);
    static void updateBook(FileEntity* entity);
    static bool removeBook(FileEntity* entity);

private:
    static QString makeAddBooksBody(int categoryId, const QList<FileEntity*>& entities);
};
