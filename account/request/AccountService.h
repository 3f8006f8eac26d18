#pragma once

#include "app/foundation/http/AbstractService.h"

#include <initializer_list>
#include <utility>

// Base of the account request builders: one envelope of "commonData" and,
// when given, "param", posted to the API server's base address and path.
// A request that carries a password or a token goes only where SecretRoute
// lets a secret go; elsewhere nothing is sent and the listener fails with
// SecretRoute's refusal (refusedCode, refusedText).
class AccountService : public AbstractService {
    Q_OBJECT
protected:
    // A new parameter collection of the given entries.
    static Fields* fields(std::initializer_list<std::pair<const char*, QString>> entries);
    // Takes param (may be null: no "param" member) and the listener.
    void post(const QString& path, Fields* param, AbstractBusinessResultListener* listener);
    // The same with the header "token".
    void postWithToken(const QString& path, const QString& token, Fields* param,
                       AbstractBusinessResultListener* listener);

private:
    void send(const QString& path, Fields* headers, Fields* param, AbstractBusinessResultListener* listener);
};
