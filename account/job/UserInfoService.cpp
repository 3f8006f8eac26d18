/*
 * Requests the profile of the user behind token and copies the reply into the shared current user.
 * run sends the request and returns; onSuccess then parses the fields into local values on its own
 * thread, hands them over in one closure and signals. Unlike the sign-in jobs, failures keep their
 * code, so a receiver can tell them apart.
 */
#include "account/job/UserInfoService.h"

#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/record/User.h"

#include <QJsonObject>

// Never a parent: the request layer deletes the job.
UserInfoService::UserInfoService(const QString& token, QObject*) : QObject(nullptr), token(token) {}

void UserInfoService::run() {
    UserService().loadUserInfo(token, this);
}

void UserInfoService::onSuccess(QByteArray body) {
    QJsonObject data;
    if (!ReplyValues::dataObject(body, &data)) {
        emit fail(codeOf(FailureCode::DataFormat), ReplyValues::incompleteReplyMessage());
        return;
    }
    // If "userStorageVo" is absent, toObject gives an empty object, and the three size lookups
    // below find undefined values instead of failing.
    const QJsonObject storage = data.value(QStringLiteral("userStorageVo")).toObject();
    const QJsonValue warn = data.value(QStringLiteral("hasWarnStorage"));
    const QJsonValue member = data.value(QStringLiteral("memberId"));
    // Only a JSON number above 0 sets the warning: 1 gives true, while 0, the text "1" and a JSON
    // true give false.
    const bool hasWarnStorage = warn.isDouble() && warn.toDouble() > 0;
    // A memberId sent as text, or missing, becomes 0.
    const int memberId = member.isDouble() ? member.toInt() : 0;
    const long long totalSize = ReplyValues::longLongOr0(storage.value(QStringLiteral("totalSize")));
    const long long usedSize = ReplyValues::longLongOr0(storage.value(QStringLiteral("usedSize")));
    const long long freeSize = ReplyValues::longLongOr0(storage.value(QStringLiteral("freeSize")));
    const QString invitationCode = data.value(QStringLiteral("invitationCode")).toString();
    // The reply's "userToken" is kept as webToken; the current user's own userToken is not
    // touched.
    const QString webToken = data.value(QStringLiteral("userToken")).toString();
    const QString inviteDesc = data.value(QStringLiteral("inviteDesc")).toString();
    const QString defaultSize =
        ReplyValues::mebibytes(ReplyValues::longLongOr0(data.value(QStringLiteral("defaultInvitationSize"))));
    const QString giveSize =
        ReplyValues::mebibytes(ReplyValues::longLongOr0(data.value(QStringLiteral("giveInvitationSize"))));

    // The captured values are all locals, so the closure needs nothing from this job when it runs.
    UiHandOver::run([=] {
        User* user = UserService::USER;
        user->invitationCode = invitationCode;
        user->defaultInvitationSize = defaultSize;
        user->giveInvitationSize = giveSize;
        user->inviteDesc = inviteDesc;
        user->hasWarnStorage = hasWarnStorage;
        user->freeSize = freeSize;
        user->usedSize = usedSize;
        user->totalSize = totalSize;
        user->memberId = memberId;
        user->webToken = webToken;
    });
    emit userInfoFinish();
}

void UserInfoService::onFail(int code, QString message) {
    emit fail(code, message);
}
