#pragma once

#include "account/request/AccountService.h"

// Has the API server send an SMS check code to a phone, under a temporary token.
class MobileMessageService : public AccountService {
    Q_OBJECT
public:
    void sendRegistor(const QString& countryCode, const QString& phone, const QString& tempToken,
                      AbstractBusinessResultListener* listener, const QString& text = QString());
};
