/*
 * Runs a sign-in as the listener of its own request and turns the reply into loginFinish or
 * loginFail. A complete reply also replaces the current user and drops the cached books and
 * categories.
 */
#include "account/session/LoginService.h"

#include "account/job/SignInReply.h"
#include "account/user/UserService.h"
#include "library/cache/DataService.h"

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
    // The previous user's shelf goes; the reload after the signal fills it anew.
    reply.apply(userConfig, [] {
        // Runs at the end of apply's UI closure, when the current user and the settings have
        // already changed.
        DataService::clearBook();
        DataService::clearCategory();
    });
    emit loginFinish();
}

void LoginService::onFail(int, QString message) {
    emit loginFail(message);
}
