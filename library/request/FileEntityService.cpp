/*
 * Builds the server requests for books, from storage checks and uploads to reading positions and
 * downloads, and passes local book changes to the table. Most requests are a few form fields with
 * a token header given to post. The batch import sends hand-built JSON instead, lists go through
 * postList, and a file download builds its own request. Results come back through the listener
 * given to each call, and the local table is not touched by the request methods, so a caller
 * updates it separately.
 */
#include "library/request/FileEntityService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/http/BusinessResultListener.h"
#include "app/foundation/http/JsonText.h"
#include "app/foundation/http/PlainTextResultListener.h"
#include "app/foundation/record/FileEntity.h"
#include "library/LibraryLog.h"
#include "library/db/BookDatabase.h"

#include <QDateTime>
#include <QStringList>

void FileEntityService::checkFileStorage(qint64 fileSize, QString token, BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/checkFileStorage"), tokenHeader(token),
         new Fields{{QStringLiteral("data"), QString::number(fileSize)}}, listener);
}

// Asks by cloud file name, and by content hash as well when the caller has one.
void FileEntityService::checkFileExist(QString token, QString cloudFileName, QString fileHash,
                                       BusinessResultListener* listener) {
    auto* fields = new Fields{{QStringLiteral("data"), cloudFileName}};
    // An unknown hash is left out altogether, so the server does not receive an empty fileHash.
    if (!fileHash.isEmpty()) fields->insert(QStringLiteral("fileHash"), fileHash);
    post(QStringLiteral("/doc/sevenfile/v1/exists"), tokenHeader(token), fields, listener);
}

// Puts the one categoryId given into each book; the categoryId an entity carries is not read. An
// empty list gives "bookList":[].
QString FileEntityService::makeAddBooksBody(int categoryId, const QList<FileEntity*>& entities) {
    // Members in this order, numbers as JSON numbers; author and publisher
    // travel too, so the server's record of an import keeps them.
    QStringList books;
    for (const FileEntity* entity : entities) {
        // The values go in through a single arg call, which takes strings only, hence the
        // QString::number. It replaces the markers in one pass, so a book named "100%3" keeps its
        // "%3"; chained arg calls would put the file type there. The text markers have no
        // quotation marks around them because JsonText::quote supplies them.
        books << QStringLiteral("{\"categoryId\":%1,\"bookName\":%2,\"fileType\":%3,\"bookPath\":%4,"
                                "\"md5FileName\":%5,\"coverPath\":%6,\"author\":%7,\"publisher\":%8}")
                     .arg(QString::number(categoryId), JsonText::quote(entity->bookName),
                          QString::number(entity->bookType), JsonText::quote(entity->bookPath),
                          JsonText::quote(entity->md5FileName), JsonText::quote(entity->coverPath),
                          JsonText::quote(entity->author), JsonText::quote(entity->publisher));
    }
    // One pass again, for the same reason: the joined books may contain percent signs followed by
    // digits.
    return QStringLiteral("{\"commonData\":{\"terminal\":%1,\"timestamp\":%2},\"param\":{\"bookList\":[%3]}}")
        .arg(JsonText::quote(AppConfigService::getOSName()), QString::number(QDateTime::currentMSecsSinceEpoch()),
             books.join(QLatin1Char(',')));
}

void FileEntityService::addBookksToServer(QString token, int categoryId, QList<FileEntity*>* entities,
                                          BusinessResultListener* listener) {
    // The body is complete before the request starts, so the list and its entities are not needed
    // for the request after this call returns. The list pointer must not be null.
    const QString body = makeAddBooksBody(categoryId, *entities);
    qCDebug(libraryLog).noquote() << "addBookksToServer" << body;
    // The body is finished JSON and not form fields, so this goes through start, with the base URL
    // put in front here.
    start(baseUrl + QStringLiteral("/api/book/v1/add/batch"), tokenHeader(token), body, true, listener);
}

// Passes no element receiver, so the reply is left to the listener alone.
void FileEntityService::loadReadPositionFromServer(QString token, qint64 lastSyncDate,
                                                   BusinessResultListener* listener) {
    postList(QStringLiteral("/api/book/v1/getPageIndex"), tokenHeader(token),
             new Fields{{QStringLiteral("lastSyncDate"), QString::number(lastSyncDate)}}, listener, nullptr);
}

// The position is sent under the name pageIndex, as decimal text.
void FileEntityService::saveReadPositionToServer(QString token, qint64 bookId, qint64 position,
                                                 BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/savePageIndex"), tokenHeader(token),
         new Fields{{QStringLiteral("bookId"), QString::number(bookId)},
                {QStringLiteral("pageIndex"), QString::number(position)}},
         listener);
}

void FileEntityService::saveRecentReadToServer(QString token, int bookId, BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/saveLatestReadBook"), tokenHeader(token),
         new Fields{{QStringLiteral("data"), QString::number(bookId)}}, listener);
}

// No fields at all: the token is the only thing in the request that tells whose records are
// wanted.
void FileEntityService::loadRecentReadToServer(QString token, BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/getReadBookRecords"), tokenHeader(token), nullptr, listener);
}

// Reads only the book's id. The row in the local table is removeBook's part.
void FileEntityService::deleteBookToServer(QString token, FileEntity* book, BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/del"), tokenHeader(token),
         new Fields{{QStringLiteral("data"), QString::number(book->bookId)}}, listener);
}

// Sends the category the book object holds now, so the caller sets the new categoryId on it before
// calling.
void FileEntityService::changeBookCategoryToServer(QString token, FileEntity* book,
                                                   BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/changeCategory"), tokenHeader(token),
         new Fields{{QStringLiteral("bookId"), QString::number(book->bookId)},
                {QStringLiteral("categoryId"), QString::number(book->categoryId)}},
         listener);
}

// The id is named "id" here, not "bookId" as in the neighbouring requests. Of the book's details
// only the name is sent, so other edited fields do not reach the server this way.
void FileEntityService::editFileEntity(QString token, FileEntity* book, BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/edit"), tokenHeader(token),
         new Fields{{QStringLiteral("id"), QString::number(book->bookId)},
                {QStringLiteral("bookName"), book->bookName}},
         listener);
}

// Besides the listener for the outcome, this takes a receiver for the list's elements; one object
// can be both, as BookSyncService is.
void FileEntityService::syncBookFromServer(QString token, qint64 lastSyncDate, int syncType,
                                           BusinessResultListener* listener, JsonListReceiver* receiver) {
    postList(QStringLiteral("/api/book/v1/sync"), tokenHeader(token),
             new Fields{{QStringLiteral("lastSyncDate"), QString::number(lastSyncDate)},
                        {QStringLiteral("syncType"), QString::number(syncType)}},
             listener, receiver);
}

// Name, size and hash come from the arguments; the book supplies only its id, so an md5FileName
// stored in it is not used. Unlike in checkFileExist, an empty hash is sent too.
void FileEntityService::confirmBookFileToServer(FileEntity* book, QString token, QString md5FileName,
                                                qint64 fileSize, QString fileHash, BusinessResultListener* listener) {
    post(QStringLiteral("/api/book/v1/confirm"), tokenHeader(token),
         new Fields{{QStringLiteral("bookId"), QString::number(book->bookId)},
                {QStringLiteral("md5FileName"), md5FileName},
                {QStringLiteral("fileSize"), QString::number(fileSize)},
                {QStringLiteral("fileHash"), fileHash}},
         listener);
}

// Asks for an upload token for one book, named by its id under the key "data".
void FileEntityService::loadBookUploadToken(QString token, FileEntity* book, BusinessResultListener* listener) {
    post(QStringLiteral("/doc/sevenfile/v1/token"), tokenHeader(token),
         new Fields{{QStringLiteral("data"), QString::number(book->bookId)}}, listener);
}

// Fetches a file to a local path; url and localFilePath are moved from, so neither may be read
// again further down.
void FileEntityService::downLoadBookFile(QString token, QString url, QString localFilePath,
                                         BusinessResultListener* listener) {
    HttpRequest request = downloadRequest(std::move(url));
    // The request is made by downloadRequest and not by post, so the token header is added by
    // hand.
    request.headers.insert(QStringLiteral("token"), token);
    // The listener is wrapped in a PlainTextResultListener, which the download receives as a
    // unique_ptr and so owns.
    download(std::move(request), std::move(localFilePath), std::make_unique<PlainTextResultListener>(listener));
}

// The entity's own userId selects whose row is written, so it must be set before a save, update or
// removal.
bool FileEntityService::saveBook(FileEntity* entity) { return BookDatabase().saveBookByUserId(entity, entity->userId); }

void FileEntityService::updateBook(FileEntity* entity) { BookDatabase().updateBookByUserId(entity, entity->userId); }

// Deletes the local row only; the server hears of it through deleteBookToServer.
bool FileEntityService::removeBook(FileEntity* entity) {
    return BookDatabase().deleteBookByBookId(entity, entity->userId);
}
