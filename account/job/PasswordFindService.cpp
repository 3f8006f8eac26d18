/*
 * Sends a password reset with itself as the listener and maps the outcome to a signal. The body of
 * a successful reply is not read, so success rests on onSuccess being called.
 */
#include "account/job/PasswordFindService.h"

#include "account/user/UserService.h"

// Never a parent: the request layer deletes the job.
PasswordFindService::PasswordFindService(QObject*) : QObject(nullptr) {}

void PasswordFindService::findPassword(User* user, const QString& smsCode, const QString& pwd) {
    UserService().findPassword(user, smsCode, pwd, this, QStringLiteral("message"));
}

void PasswordFindService::onSuccess(QByteArray) {
    emit passwordFindFinish();
}

void PasswordFindService::onFail(int, QString message) {
    emit passwordFindFail(message);
}
