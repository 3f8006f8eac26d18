#pragma once

#include "app/foundation/http/DataEncryptionService.h"

#include <QString>

// Signs an API request: header "sign" = lower-case hex MD5 of the signing
// string, the body as sent, and the signing string again (UTF-8). The scheme is
// the server's; the signing string is a setting and is never logged.
class AppDataEncryptionService : public DataEncryptionService {
public:
    void encrypt(Parameter* parameter) override;

    static QString sign(const QString& body, const QString& signingString);
};
