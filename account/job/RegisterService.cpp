/*
 * Sends a registration with itself as the listener, then reads the reply as a sign-in: a complete
 * one is applied and signalled as registerFinish, anything else ends in registerFail.
 */
#include "account/job/RegisterService.h"

#include "account/job/SignInReply.h"
#include "account/user/UserService.h"

RegisterService::RegisterService(AppConfigService* appConfig, UserConfigService* userConfig)
    : userConfig(userConfig), appConfig(appConfig) {}

void RegisterService::registerUser(User* user, const QString& smsCode, const QString& confirmPwd,
                                   const QString& countryCode, QString* channel) {
    UserService().registerUser(user, smsCode, confirmPwd, countryCode, channel, this);
}

void RegisterService::onSuccess(QByteArray body) {
    SignInReply reply;
    QString message;
    if (!reply.read(body, &message)) {
        emit registerFail(message);
        return;
    }
    // No extra UI step is passed, so apply changes the user's row, fields and settings and does
    // nothing more.
    reply.apply(userConfig);
    emit registerFinish();
}

void RegisterService::onFail(int, QString message) {
    emit registerFail(message);
}
