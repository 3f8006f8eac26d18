/*
 * Sends the size of the item's local file, measured when the job is made, and passes on the yes or
 * no of the reply.
 */
#include "library/transfer/FileStorageService.h"

#include "account/util/ReplyValues.h"
#include "library/cache/FileUIService.h"
#include "library/request/FileEntityService.h"

#include <QFileInfo>
#include <QJsonObject>

FileStorageService::FileStorageService(QString token, FileEntity* entity)
    : token(std::move(token)), entity(entity), fileSize(QFileInfo(FileUIService::libraryFilePath(entity)).size()) {
    setAutoDelete(false);
}

void FileStorageService::run() { FileEntityService().checkFileStorage(fileSize, token, this); }

void FileStorageService::onSuccess(QByteArray body) {
    QJsonObject data;
    if (!ReplyValues::dataObject(body, &data)) {
        emit fail(QStringLiteral("data format error !!"));
        return;
    }
    // A missing "ok" counts as false. A negative answer still arrives through finish(); fail() is
    // for a failed request or a reply without a data object.
    emit finish(data.value(QStringLiteral("ok")).toBool(), entity);
}

void FileStorageService::onFail(int, QString message) { emit fail(message); }
