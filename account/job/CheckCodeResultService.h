#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

// The listener of the SMS request: only a failure is reported.
class CheckCodeResultService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    CheckCodeResultService() = default;

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void checkCodeFail(QString message);
};
