/*
 * Sends a sign-in request with itself as the listener and turns the reply into a signal: loginFail
 * for a failed request or a reply that SignInReply can't read, loginFinish otherwise.
 */
#include "account/job/LoginService.h"

#include "account/job/SignInReply.h"
#include "account/user/UserService.h"

LoginService::LoginService(AppConfigService* appConfig, UserConfigService* userConfig)
    : userConfig(userConfig), appConfig(appConfig) {}

void LoginService::login(User* user) {
    UserService().login(user, this, QStringLiteral("登录中......"));
}

void LoginService::onSuccess(QByteArray body) {
    SignInReply reply;
    QString message;
    if (!reply.read(body, &message)) {
        emit loginFail(message);
        return;
    }
    reply.apply(userConfig, true);
    emit loginFinish();
}

void LoginService::onFail(int, QString message) {
    emit loginFail(message);
}
