#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QString>

// The daily check-in: the server's message, and on a successful check-in the
// new storage figures of the current user (handed to the UI thread first).
class ReportUserService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    explicit ReportUserService(const QString& token);

    void report();

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    // Also for a check-in the server refused ("success" false).
    void success(QString message);
    void fail(QString message);

private:
    QString token;
};
