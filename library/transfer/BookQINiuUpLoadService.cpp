/*
 * Uploads one local file in blocks and accepts the result only when the hash the store returns
 * equals the MD5 taken before the transfer. run() stays inside Qiniu_Rio_PutFile() for the whole
 * upload, while the kit's callbacks reach blockProgress() through notify() and become progress
 * signals. Whichever way upload() ends, it emits one success or failure signal, and run() then
 * schedules the deletion.
 */
#include "library/transfer/BookQINiuUpLoadService.h"

#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/TransferLimits.h"
#include "library/LibraryLog.h"
#include "library/cache/FileUIService.h"
#include "library/import/FileHashCache.h"
#include "platform/cloudkit/CloudKit.h"

#include <QFileInfo>

namespace {
// The kit calls a plain function, so the job comes back as the untyped pointer that upload() put
// in extra.notifyRecvr.
int notify(void* receiver, int, int blockSize, Qiniu_Rio_BlkputRet* result) {
    if (receiver && result) static_cast<BookQINiuUpLoadService*>(receiver)->blockProgress(blockSize, result->offset);
    return 0;
}

// Only logs: whether the upload failed is decided by the code Qiniu_Rio_PutFile() returns.
int notifyErr(void*, int blockIndex, int, Qiniu_Error error) {
    qCDebug(libraryLog) << "上传错误";
    Qiniu_Stderr_Warn("nodify: %d, err: %E", blockIndex, error);
    return 0;
}
}  // namespace

BookQINiuUpLoadService::BookQINiuUpLoadService(FileEntity* entity, QString cloudFileName, QString uploadToken)
    : entity(entity),
      cloudFileName(std::move(cloudFileName)),
      uploadToken(std::move(uploadToken)),
      path(FileUIService::libraryFilePath(entity)) {
    // run() ends with deleteLater(), so the pool must not delete the job as well.
    setAutoDelete(false);
}

// blockDone counts from the start of its own block. With completed at 400 and a block of 100
// bytes, blockDone 30 reports 430 and leaves completed alone; blockDone 100 raises completed to
// 500 and reports that.
void BookQINiuUpLoadService::blockProgress(int blockSize, qint64 blockDone) {
    qint64 reported = completed + blockDone;
    if (blockDone == blockSize) {
        completed += blockSize;
        reported = completed;
    }
    emit upLoadProgress(reported, fileSize, entity);
}

void BookQINiuUpLoadService::run() {
    upload();
    deleteLater();
}

void BookQINiuUpLoadService::upload() {
    const QByteArray host = CloudSettings::uploadHost().toUtf8();
    if (path.isEmpty() || cloudFileName.isEmpty()) {
        emit upLoadFail(entity, QStringLiteral("文件名无效"));
        return;
    }
    if (!CloudSettings::isSecureAddress(CloudSettings::uploadHost())) {
        emit upLoadFail(entity, QStringLiteral("云存储未配置"));
        return;
    }
    completed = 0;
    fileSize = QFileInfo(path).size();
    // An empty hash does not stop the transfer here; it makes the comparison after it fail.
    const QString ownHash = FileHashCache::md5(path);
    // The kit is given bare char pointers, so these arrays must live until the upload returns.
    const QByteArray key = cloudFileName.toUtf8();
    const QByteArray localFile = path.toUtf8();
    const QByteArray token = uploadToken.toUtf8();
    qCDebug(libraryLog) << "start uploading...  ";
    Qiniu_Use_Zone_Huabei(1);
    Qiniu_Rio_PutExtra extra{};
    extra.notifyRecvr = this;
    extra.notify = notify;
    extra.notifyErr = notifyErr;
    extra.upHost = host.constData();
    // The token carries the authorisation; the client has no key pair.
    Qiniu_Client client;
    Qiniu_Client_InitNoAuth(&client, 1024);
    // The whole upload ends by the deadline the request layer gives an upload.
    Qiniu_Client_SetTimeout(&client, TransferLimits::upload().deadlineMs);
    Qiniu_Io_PutRet result{};
    const Qiniu_Error error =
        Qiniu_Rio_PutFile(&client, &result, token.constData(), key.constData(), localFile.constData(), &extra);
    // A missing hash becomes empty text and cannot match; lower case is needed because the
    // comparison is case-sensitive.
    const QString storedHash = QString::fromUtf8(result.hash ? result.hash : "").toLower();
    if (error.code == 200 && !ownHash.isEmpty() && storedHash == ownHash) {
        SevenFile file;
        file.sevenFileName = cloudFileName;
        file.sevenFileSize = fileSize;
        file.sevenFileHash = ownHash;
        emit upLoadSuccess(file, entity);
    } else if (error.code == 200) {
        // The file changed while it went up, or the store kept other bytes.
        emit upLoadFail(entity, QStringLiteral("上传校验失败"));
    } else {
        qCDebug(libraryLog) << "result code : " << error.code;
        emit upLoadFail(entity, QString::fromLatin1(error.message ? error.message : ""));
    }
    // Reached by all three outcomes; the early returns above come before the client is initialised
    // and have nothing to release.
    Qiniu_Client_Cleanup(&client);
}
