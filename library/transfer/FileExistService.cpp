#include "library/transfer/FileExistService.h"

#include "account/util/ReplyValues.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/LibraryPathGuard.h"
#include "library/request/FileEntityService.h"

#include <QJsonObject>

FileExistService::FileExistService(QString token, FileEntity* entity)
    : token(std::move(token)), entity(entity), cloudFileName(makeCloudFileName(entity)) {
    setAutoDelete(false);
}

QString FileExistService::makeCloudFileName(const FileEntity* entity) {
    const QString name = entity->bookPath.mid(entity->bookPath.lastIndexOf(QLatin1Char('/')) + 1);
    return LibraryPathGuard::isBookFileName(name) ? name : QString();
}

void FileExistService::run() {
    if (cloudFileName.isEmpty()) {
        emit error(entity, QStringLiteral("文件名无效"));
        deleteLater();  // no request owns it; the signal may still be on its way
        return;
    }
    FileEntityService().checkFileExist(token, cloudFileName, this);
}

void FileExistService::onSuccess(QByteArray body) {
    QJsonObject data;
    if (!ReplyValues::dataObject(body, &data)) {
        emit error(entity, ReplyValues::incompleteReplyMessage());
        return;
    }
    if (!data.value(QStringLiteral("hasExistFile")).toBool()) {
        emit fileNotExist(cloudFileName, entity);
        return;
    }
    const QJsonObject stored = data.value(QStringLiteral("fileVo")).toObject();
    SevenFile file;
    file.sevenFileName = stored.value(QStringLiteral("sevenFileName")).toString();
    file.sevenFileSize = ReplyValues::longLongOr0(stored.value(QStringLiteral("sevenFileSize")));
    file.sevenFileHash = stored.value(QStringLiteral("sevenFileHash")).toString();
    file.url = data.value(QStringLiteral("url")).toString();
    emit fileExist(file, entity);
}

void FileExistService::onFail(int, QString message) { emit error(entity, message); }
