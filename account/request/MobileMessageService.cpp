/*
 * Posts the SMS request with the temporary token as a header. AccountService therefore refuses it
 * on an insecure address and fails the listener.
 */
#include "account/request/MobileMessageService.h"

void MobileMessageService::sendRegistor(const QString& countryCode, const QString& phone, const QString& tempToken,
                                        AbstractBusinessResultListener* listener, const QString&) {
    postWithToken(QStringLiteral("/api/sms/v1/sendrigstersms"), tempToken,
                  fields({{"countryCode", countryCode}, {"phone", phone}}), listener);
}
