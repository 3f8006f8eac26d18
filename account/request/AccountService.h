#pragma once

#include "app/foundation/http/AbstractService.h"
#include "app/foundation/http/FailureCode.h"

#include <initializer_list>
#include <utility>

// Base of the account request builders: one envelope of "commonData" and,
// when given, "param", posted to the API server's base address and path.
// A request that carries a password or a token leaves only over https or
// plain http to this machine; to any other address nothing is sent and the
// listener fails with a message.
class AccountService : public AbstractService {
    Q_OBJECT
public:
    // https, or http to a loopback host.
    static bool isSecureAddress(const QString& baseUrl);
    // The code and message of a request that was not sent.
    static constexpr int NotSentCode = static_cast<int>(FailureCode::Transport);
    static QString notSentMessage();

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
