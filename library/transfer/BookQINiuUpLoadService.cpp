#include "library/transfer/BookQINiuUpLoadService.h"

#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/TransferLimits.h"
#include "library/LibraryLog.h"
#include "library/cache/FileUIService.h"
#include "platform/cloudkit/CloudKit.h"

#include <QFileInfo>

namespace {
constexpr unsigned int kTokenSeconds = 60 * 60;

int notify(void* receiver, int, int blockSize, Qiniu_Rio_BlkputRet* result) {
    if (receiver && result) static_cast<BookQINiuUpLoadService*>(receiver)->blockProgress(blockSize, result->offset);
    return 0;
}

int notifyErr(void*, int blockIndex, int, Qiniu_Error error) {
    qCDebug(libraryLog) << "上传错误";
    Qiniu_Stderr_Warn("nodify: %d, err: %E", blockIndex, error);
    return 0;
}
}  // namespace

BookQINiuUpLoadService::BookQINiuUpLoadService(FileEntity* entity, QString cloudFileName)
    : entity(entity), cloudFileName(std::move(cloudFileName)), path(FileUIService::libraryFilePath(entity)) {
    setAutoDelete(false);
}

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
    const QByteArray accessKey = CloudSettings::accessKey().toUtf8();
    const QByteArray secretKey = CloudSettings::secretKey().toUtf8();
    const QByteArray bucket = CloudSettings::bucket().toUtf8();
    const QByteArray host = CloudSettings::uploadHost().toUtf8();
    if (path.isEmpty() || cloudFileName.isEmpty()) {
        emit upLoadFail(entity, QStringLiteral("文件名无效"));
        return;
    }
    if (accessKey.isEmpty() || secretKey.isEmpty() || bucket.isEmpty()
        || !CloudSettings::isSecureAddress(CloudSettings::uploadHost())) {
        emit upLoadFail(entity, QStringLiteral("云存储未配置"));
        return;
    }
    completed = 0;
    fileSize = QFileInfo(path).size();
    const QByteArray key = cloudFileName.toUtf8();
    const QByteArray localFile = path.toUtf8();
    // The token may store this one object only, and only for an hour.
    const QByteArray scope = bucket + ':' + key;
    Qiniu_Mac mac{accessKey.constData(), secretKey.constData()};
    Qiniu_RS_PutPolicy policy{scope.constData(), kTokenSeconds};
    char* token = Qiniu_RS_PutPolicy_Token(&policy, &mac);
    qCDebug(libraryLog) << "start uploading...  ";
    Qiniu_Use_Zone_Huabei(1);
    Qiniu_Rio_PutExtra extra{};
    extra.notifyRecvr = this;
    extra.notify = notify;
    extra.notifyErr = notifyErr;
    extra.upHost = host.constData();
    Qiniu_Client client;
    Qiniu_Client_InitMacAuth(&client, 1024, &mac);
    // The whole upload ends by the deadline the request layer gives an upload.
    Qiniu_Client_SetTimeout(&client, TransferLimits::upload().deadlineMs);
    Qiniu_Io_PutRet result{};
    const Qiniu_Error error =
        Qiniu_Rio_PutFile(&client, &result, token, key.constData(), localFile.constData(), &extra);
    if (error.code == 200) {
        SevenFile file;
        file.sevenFileName = cloudFileName;
        file.sevenFileSize = fileSize;
        file.sevenFileHash = QString::fromUtf8(result.hash ? result.hash : "");
        emit upLoadSuccess(file, entity);
    } else {
        qCDebug(libraryLog) << "result code : " << error.code;
        emit upLoadFail(entity, QString::fromLatin1(error.message ? error.message : ""));
    }
    Qiniu_Free(token);
    Qiniu_Client_Cleanup(&client);
}
