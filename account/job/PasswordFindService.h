#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

class User;

// One password reset; nothing changes locally (the user signs in afterwards).
class PasswordFindService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    explicit PasswordFindService(QObject* parent = nullptr);

    // user carries the phone number and the first password; pwd is the confirmation.
    void findPassword(User* user, const QString& smsCode, const QString& pwd);

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void passwordFindFinish();
    void passwordFindFail(QString message);
};
