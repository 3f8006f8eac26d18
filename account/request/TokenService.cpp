/*
 * Posts the temporary-token request, which itself carries no token header.
 */
#include "account/request/TokenService.h"

void TokenService::loadTempToken(AbstractBusinessResultListener* listener) {
    post(QStringLiteral("/api/token/v1/temp"), fields({{"data", QStringLiteral("123")}}), listener);
}
