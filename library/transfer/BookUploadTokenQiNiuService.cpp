/*
 * Sends one request for the token and turns its outcome into one of two signals, both carrying the
 * item.
 */
#include "library/transfer/BookUploadTokenQiNiuService.h"

#include "account/util/ReplyValues.h"
#include "library/request/FileEntityService.h"

#include <QJsonDocument>
#include <QJsonObject>

BookUploadTokenQiNiuService::BookUploadTokenQiNiuService(FileEntity* entity, QString token)
    : entity(entity), token(std::move(token)) {
    setAutoDelete(false);
}

void BookUploadTokenQiNiuService::run() { FileEntityService().loadBookUploadToken(token, entity, this); }

void BookUploadTokenQiNiuService::onSuccess(QByteArray body) {
    // A body that is not a JSON object, or whose "data" is absent or not text, ends as an empty
    // string here and so as a failure.
    const QString uploadToken =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toString();
    if (uploadToken.isEmpty())
        emit upLoadTokenFail(entity, ReplyValues::incompleteReplyMessage());
    else
        emit upLoadTokenSuccess(entity, uploadToken);
}

void BookUploadTokenQiNiuService::onFail(int, QString message) { emit upLoadTokenFail(entity, message); }
