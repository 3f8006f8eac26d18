/*
 * The pool thread sends the id and name copied at construction, and the reply's name and change
 * time go back into the same shelf item on the UI thread. The shared item is thus read in the
 * constructor and written in the hand-over, not in between.
 */
#include "library/job/BookEditService.h"

#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/FileEntity.h"
#include "library/LibraryLog.h"
#include "library/request/FileEntityService.h"

#include <QJsonObject>

BookEditService::BookEditService(const QString& token, FileEntity* book, UserConfigService*)
    : token(token), book(book), bookId(book->bookId), bookName(book->bookName) {
    setAutoDelete(false);
}

void BookEditService::run() {
    FileEntity request;
    request.bookId = bookId;
    request.bookName = bookName;
    FileEntityService().editFileEntity(token, &request, this);
}

void BookEditService::onSuccess(QByteArray body) {
    // Filled by the check below, which also ends the job with fail when the record is missing.
    QJsonObject data;
    // A reply without the record would leave the shelf waiting for ever.
    if (!ReplyValues::dataObject(body, &data)) {
        qCDebug(libraryLog) << "!jsonValue.isArray()";
        emit fail(ReplyValues::incompleteReplyMessage());
        return;
    }
    const QString name = data.value(QStringLiteral("bookName")).toString();
    const qint64 times = ReplyValues::longLongOr0(data.value(QStringLiteral("updateDate")));
    qCDebug(libraryLog) << "BookEditService times : " << times;
    // The lambda takes copies, not this: the request deletes the job after the reply.
    FileEntity* renamed = book;
    UiHandOver::run([renamed, name, times] {
        renamed->bookName = name;
        renamed->times = times;
        FileEntityService::updateBook(renamed);
    });
    emit finish();
}

void BookEditService::onFail(int, QString message) {
    emit fail(message);
}
