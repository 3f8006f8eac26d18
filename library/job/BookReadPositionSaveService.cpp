/*
 * Sends one packed position and reports the outcome, judged by the shape of the reply alone.
 */
#include "library/job/BookReadPositionSaveService.h"

#include "library/request/FileEntityService.h"

#include <QJsonDocument>
#include <QJsonObject>

BookReadPositionSaveService::BookReadPositionSaveService(qint64 position, qint64 bookId, const QString& token)
    : position(position), bookId(bookId), token(token) {
    setAutoDelete(false);
}

void BookReadPositionSaveService::run() {
    FileEntityService().saveReadPositionToServer(token, bookId, position, this);
}

void BookReadPositionSaveService::onSuccess(QByteArray body) {
    // The array's content is not read, and the 0 sent on carries no information. A body that is
    // not JSON has no "data" and so ends in fail.
    if (QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).isArray())
        emit success(0);
    else
        emit fail(QStringLiteral("Data parse error !!"));
}

void BookReadPositionSaveService::onFail(int, QString message) {
    emit fail(message);
}
