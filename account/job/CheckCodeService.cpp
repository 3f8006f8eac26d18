/*
 * Chains two requests: load asks for a temporary token with this job as the listener, and
 * onSuccess uses that token to send the SMS request with smsListener as the listener. Failures of
 * the first step come out as checkCodeFail here; the second step reports to smsListener.
 */
#include "account/job/CheckCodeService.h"

#include "account/job/CheckCodeResultService.h"
#include "account/request/MobileMessageService.h"
#include "account/request/TokenService.h"
#include "app/foundation/http/JsonService.h"

#include <QDebug>

CheckCodeService::CheckCodeService(CheckCodeResultService* smsListener, const QString& countryCode,
                                   const QString& phone)
    : smsListener(smsListener), phone(phone), countryCode(countryCode) {}

CheckCodeService::~CheckCodeService() {
    // Not handed to an SMS request: freed on its own thread, where the dialog connected it.
    if (smsListener) smsListener->deleteLater();
}

void CheckCodeService::load() {
    TokenService().loadTempToken(this);
}

void CheckCodeService::onSuccess(QByteArray body) {
    JsonService json;
    json.parse(body);
    const QString token = json.getString(QStringLiteral("data"));
    // Returning here leaves smsListener set, so the destructor still frees it.
    if (token.isEmpty()) {
        emit checkCodeFail(QStringLiteral("出现问题，与客服联系 !!"));
        return;
    }
    // The member is cleared before the send, since the request may finish and free the listener on
    // another thread; a pointer left in place would be freed a second time by the destructor.
    CheckCodeResultService* listener = smsListener;
    smsListener = nullptr;  // the SMS request owns it now
    MobileMessageService().sendRegistor(countryCode, phone, token, listener);
}

void CheckCodeService::onFail(int, QString message) {
    emit checkCodeFail(message);
}

void CheckCodeService::checkCodeResult(QString text) {
    qDebug().noquote() << "CheckCodeService::checkCodeResult  " + text;
    emit checkCodeFail(text);
}
