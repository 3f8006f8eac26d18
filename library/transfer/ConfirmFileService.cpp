/*
 * Sends the stored file's name, size and MD5 to the server, then copies the figures of the reply
 * into the current user and the item. onSuccess() reads the reply into locals on the request
 * thread and hands over only the writes. A reply without a data object changes nothing and is
 * reported as a failure.
 */
#include "library/transfer/ConfirmFileService.h"

#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/request/FileEntityService.h"

#include <QJsonObject>

ConfirmFileService::ConfirmFileService(SevenFile sevenFile, FileEntity* entity, QString token)
    : token(std::move(token)), entity(entity), sevenFile(std::move(sevenFile)) {
    setAutoDelete(false);
}

void ConfirmFileService::run() {
    FileEntityService().confirmBookFileToServer(entity, token, sevenFile.sevenFileName, sevenFile.sevenFileSize,
                                                sevenFile.sevenFileHash, this);
}

void ConfirmFileService::onSuccess(QByteArray body) {
    QJsonObject data;
    if (!ReplyValues::dataObject(body, &data)) {
        emit confirmFileFail(entity, ReplyValues::incompleteReplyMessage());
        return;
    }
    const long long total = ReplyValues::longLongOr0(data.value(QStringLiteral("totalSize")));
    const long long free = ReplyValues::longLongOr0(data.value(QStringLiteral("freeSize")));
    const long long used = ReplyValues::longLongOr0(data.value(QStringLiteral("usedSize")));
    // A missing value, or one that is not a JSON number, gives 0.
    const int uploaded = data.value(QStringLiteral("isUpload")).toInt();
    // The closure captures the item and plain numbers, not this, so it needs nothing of the job,
    // which is deleted after the reply.
    FileEntity* item = entity;
    UiHandOver::run([item, total, free, used, uploaded] {
        UserService::USER->totalSize = total;
        UserService::USER->freeSize = free;
        UserService::USER->usedSize = used;
        item->isUpLoad = uploaded;
        FileEntityService::updateBook(item);
    });
    emit confirmFileSuccess(entity);
}

void ConfirmFileService::onFail(int, QString message) { emit confirmFileFail(entity, message); }
