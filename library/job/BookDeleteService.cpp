/*
 * Deletes a book on the server first and touches local data only after a usable reply. Then the
 * table row goes, next the file, and last the user's storage figures and the shelf cache, changed
 * through UiHandOver. Each reply ends in one outcome signal carrying the caller's entity.
 */
#include "library/job/BookDeleteService.h"

#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/cache/FileUIService.h"
#include "library/job/JobMessages.h"
#include "library/request/FileEntityService.h"

#include <QJsonObject>

BookDeleteService::BookDeleteService(User* user, FileEntity* book)
    : book(book), token(user->userToken), userId(book->userId), bookId(book->bookId), bookPath(book->bookPath) {
    setAutoDelete(false);
}

void BookDeleteService::run() {
    FileEntity request;
    request.bookId = bookId;
    FileEntityService().deleteBookToServer(token, &request, this);
}

void BookDeleteService::onSuccess(QByteArray body) {
    QJsonObject data;
    // A reply without the figures would leave the shelf waiting for ever.
    if (!ReplyValues::dataObject(body, &data)) {
        emit deleteBookFail(book, ReplyValues::incompleteReplyMessage());
        return;
    }
    const long long total = ReplyValues::longLongOr0(data.value(QStringLiteral("totalSize")));
    const long long free = ReplyValues::longLongOr0(data.value(QStringLiteral("freeSize")));
    const long long used = ReplyValues::longLongOr0(data.value(QStringLiteral("usedSize")));
    // A stand-alone entity filled from the values copied at construction, so the row and file are
    // removed without reading the shelf's entity here.
    FileEntity row;
    row.userId = userId;
    row.bookId = bookId;
    row.bookPath = bookPath;
    // The row goes before the file: if the table refuses, the file is still there for the row that
    // names it.
    if (!FileEntityService::removeBook(&row)) {
        emit deleteBookFail(book, JobMessages::localStoreFailed());
        return;
    }
    FileUIService::deleteFile(&row);
    // Captured as a local pointer, so the closure does not depend on this job still existing when
    // it runs.
    FileEntity* removed = book;
    UiHandOver::run([removed, total, free, used] {
        UserService::USER->totalSize = total;
        UserService::USER->freeSize = free;
        UserService::USER->usedSize = used;
        FileUIService::clearFileFromCache(removed);
    });
    emit deleteBookFinish(book);
}

void BookDeleteService::onFail(int, QString message) {
    emit deleteBookFail(book, message);
}
