#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

class AppConfigService;
class User;
class UserConfigService;

// One sign-in: sends the phone number and password of a user, and on success
// makes the named user the current one (row, settings, caches) before it
// signals. The request layer deletes the job after its one reply.
class LoginService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    LoginService(AppConfigService* appConfig, UserConfigService* userConfig);

    // user carries the phone number (userName) and the password.
    void login(User* user);

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void loginFinish();
    void loginFail(QString message);

private:
    UserConfigService* userConfig;
    AppConfigService* appConfig;
};
