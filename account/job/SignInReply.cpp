/*
 * Reads a sign-in or registration reply into plain fields, then makes that user current. read has
 * to return true before apply is called, since apply checks nothing itself. apply stores the row
 * on the calling thread and leaves the shared user and the settings to the UI thread.
 */
#include "account/job/SignInReply.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/User.h"

#include <QDateTime>
#include <QJsonObject>

bool SignInReply::read(const QByteArray& body, QString* message) {
    QJsonObject data;
    long long uid = 0;
    // uid starts at 0 and the checks run left to right, so it is compared after a successful
    // conversion. On failure the fields keep their old values.
    if (!ReplyValues::dataObject(body, &data) || !ReplyValues::toLongLong(data.value(QStringLiteral("uid")), &uid)
        || uid <= 0 || data.value(QStringLiteral("token")).toString().isEmpty()) {
        *message = ReplyValues::incompleteReplyMessage();
        return false;
    }
    userId = QString::number(uid);
    token = data.value(QStringLiteral("token")).toString();
    nickName = data.value(QStringLiteral("nickName")).toString();
    phone = data.value(QStringLiteral("phone")).toString();
    invitationCode = data.value(QStringLiteral("invitationCode")).toString();
    times = QDateTime::currentMSecsSinceEpoch();
    return true;
}

void SignInReply::apply(UserConfigService* settings, std::function<void()> alsoOnUiThread) const {
    User row;
    row.userId = userId;
    row.userToken = token;
    row.userName = phone;
    row.nickName = nickName;
    row.times = times;
    UserService().saveUser(&row);

    // The closure takes a copy because callers keep the reply in a local variable. settings is
    // captured as a bare pointer and has to outlive the hand-over.
    const SignInReply reply = *this;
    UiHandOver::run([reply, settings, alsoOnUiThread] {
        User* user = UserService::USER;
        user->userToken = reply.token;
        user->userId = reply.userId;
        user->nickName = reply.nickName;
        user->userName = reply.phone;
        user->invitationCode = reply.invitationCode;
        user->times = reply.times;
        // init comes first because it selects whose group is written; the other way round, the
        // previous user's sign-out flag would be cleared.
        settings->init(reply.userId);
        settings->saveUserExitStatus(false);
        if (alsoOnUiThread) alsoOnUiThread();
    });
}
