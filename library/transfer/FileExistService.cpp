/*
 * Derives the item's cloud name from its path, asks the server about it and sorts the reply into
 * found, not found or error. The kind of question decides both whether the local file is hashed
 * before the request and whether the reply's hash must match it.
 */
#include "library/transfer/FileExistService.h"

#include "account/util/ReplyValues.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/FileUIService.h"
#include "library/cache/LibraryPathGuard.h"
#include "library/import/FileHashCache.h"
#include "library/request/FileEntityService.h"

#include <QJsonObject>

FileExistService::FileExistService(QString token, FileEntity* entity, Ask ask)
    : token(std::move(token)), entity(entity), cloudFileName(makeCloudFileName(entity)), ask(ask) {
    // A queued connection has to copy its arguments, so the type must be known to Qt before
    // fileExist crosses threads.
    qRegisterMetaType<SevenFile>();
    setAutoDelete(false);
}

QString FileExistService::makeCloudFileName(const FileEntity* entity) {
    // "books/x.pdf" gives "x.pdf"; without a slash lastIndexOf() is -1, so mid(0) keeps the whole
    // text.
    const QString name = entity->bookPath.mid(entity->bookPath.lastIndexOf(QLatin1Char('/')) + 1);
    return LibraryPathGuard::isBookFileName(name) ? name : QString();
}

void FileExistService::run() {
    if (cloudFileName.isEmpty()) {
        failAlone(QStringLiteral("文件名无效"));
        return;
    }
    if (ask == Ask::Adopt) {
        const QString path = FileUIService::libraryFilePath(entity);
        ownHash = path.isEmpty() ? QString() : FileHashCache::md5(path);
        if (ownHash.isEmpty()) {
            failAlone(QStringLiteral("本地文件无法读取"));
            return;
        }
    }
    // For Ask::Held ownHash is still empty here, so the question is about the name alone.
    FileEntityService().checkFileExist(token, cloudFileName, ownHash, this);
}

void FileExistService::failAlone(const QString& message) {
    emit error(entity, message);
    deleteLater();  // the signal may still be on its way
}

void FileExistService::onSuccess(QByteArray body) {
    QJsonObject data;
    if (!ReplyValues::dataObject(body, &data)) {
        emit error(entity, ReplyValues::incompleteReplyMessage());
        return;
    }
    // A missing "fileVo" gives an empty object, hence an empty hash, which never equals the
    // non-empty ownHash of an adoption.
    const QJsonObject stored = data.value(QStringLiteral("fileVo")).toObject();
    SevenFile file;
    file.sevenFileName = stored.value(QStringLiteral("sevenFileName")).toString();
    file.sevenFileSize = ReplyValues::longLongOr0(stored.value(QStringLiteral("sevenFileSize")));
    file.sevenFileHash = stored.value(QStringLiteral("sevenFileHash")).toString().toLower();
    file.url = data.value(QStringLiteral("url")).toString();
    // Another content under the name is not this copy to adopt.
    const bool ours = ask == Ask::Held || file.sevenFileHash == ownHash;
    // With a stored hash "ab" and ownHash "cd", Adopt reports fileNotExist although the name is
    // taken, while Held reports fileExist.
    if (data.value(QStringLiteral("hasExistFile")).toBool() && ours)
        emit fileExist(file, entity);
    else
        emit fileNotExist(cloudFileName, entity);
}

void FileExistService::onFail(int, QString message) { emit error(entity, message); }
