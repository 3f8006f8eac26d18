#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

class AppConfigService;
class User;
class UserConfigService;

// One registration: on success the new user becomes the current one (row and
// settings; the shelf stays) before it signals. Deleted after its one reply.
class RegisterService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    RegisterService(AppConfigService* appConfig, UserConfigService* userConfig);

    // user carries nick name, phone number, password and invitation code.
    void registerUser(User* user, const QString& smsCode, const QString& confirmPwd, const QString& countryCode,
                      QString* channel);

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void registerFinish();
    void registerFail(QString message);

private:
    UserConfigService* userConfig;
    AppConfigService* appConfig;
};
