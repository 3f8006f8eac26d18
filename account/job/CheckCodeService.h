#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QString>

class CheckCodeResultService;

// Has the server send an SMS check code: first a temporary token, then the
// SMS request under it, whose reply goes to the SMS listener. The job is
// deleted after the token reply; the SMS listener after the SMS reply, or
// with the job when no SMS request follows.
class CheckCodeService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    CheckCodeService(CheckCodeResultService* smsListener, const QString& countryCode, const QString& phone);
    ~CheckCodeService() override;

    // Asks for the temporary token.
    void load();

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void checkCodeFail(QString message);

public slots:
    void checkCodeResult(QString text);

private:
    CheckCodeResultService* smsListener;
    QString phone;
    QString countryCode;
};
