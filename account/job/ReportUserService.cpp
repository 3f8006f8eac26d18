/*
 * Sends the check-in request and reads the reply's "data" object. The storage figures reach the
 * shared current user through UiHandOver, and the server's text then goes out with the success
 * signal. A reply without a usable object ends in fail.
 */
#include "account/job/ReportUserService.h"

#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/User.h"

#include <QJsonObject>

ReportUserService::ReportUserService(const QString& token) : token(token) {}

void ReportUserService::report() {
    UserService().report(token, this);
}

void ReportUserService::onSuccess(QByteArray body) {
    QJsonObject data;
    if (!ReplyValues::dataObject(body, &data)) {
        emit fail(ReplyValues::incompleteReplyMessage());
        return;
    }
    // A missing or non-boolean "success" counts as false: the current user's figures stay as they
    // were, yet the message is still signalled.
    if (data.value(QStringLiteral("success")).toBool(false)) {
        const long long totalSize = ReplyValues::longLongOr0(data.value(QStringLiteral("totalSize")));
        const long long freeSize = ReplyValues::longLongOr0(data.value(QStringLiteral("freeSize")));
        const long long usedSize = ReplyValues::longLongOr0(data.value(QStringLiteral("usedSize")));
        // The closure copies the three numbers and nothing of this job, so it doesn't depend on
        // the job's lifetime.
        UiHandOver::run([=] {
            UserService::USER->totalSize = totalSize;
            UserService::USER->freeSize = freeSize;
            UserService::USER->usedSize = usedSize;
        });
    }
    emit success(data.value(QStringLiteral("msg")).toString());
}

void ReportUserService::onFail(int, QString message) {
    emit fail(message);
}
