#pragma once

#include "account/request/AccountService.h"

// Asks the API server for the temporary token that the SMS request needs.
class TokenService : public AccountService {
    Q_OBJECT
public:
    void loadTempToken(AbstractBusinessResultListener* listener);
};
