#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

// Fetches the signed-in user's profile and cloud-storage figures into the
// current user (handed to the UI thread) and then signals. Started on a pool
// with auto-deletion off: it lives on as the listener of its request.
class UserInfoService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    explicit UserInfoService(const QString& token, QObject* parent = nullptr);

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    // Sends the request; the reply comes later.
    void run() override;

signals:
    void userInfoFinish();
    // The code as the listener received it (905: the token is no longer valid).
    void fail(int code, QString message);

private:
    QString token;
};
