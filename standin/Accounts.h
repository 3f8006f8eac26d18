#pragma once

#include "standin/ApiRoutes.h"
#include "standin/StandInServer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

class Context;

// Accounts: temporary tokens, SMS check codes, registration, sign-in, password
// reset, sign-out, user info, daily check-in and feedback. Passwords are kept
// only as salted PBKDF2 hashes and tokens only as SHA-256 hashes; SMS codes go
// to the server's log, never anywhere else. Wrong codes and passwords are
// capped per phone, and nothing answers differently for a phone without an
// account until its check code is given.
class Accounts {
public:
    static constexpr std::int64_t SmsValidMs = 5 * 60 * 1000;
    static constexpr std::int64_t SmsIntervalMs = 60 * 1000;
    static constexpr int SmsTries = 5;
    // Wrong codes a phone takes in a day, whatever new codes were sent.
    static constexpr int SmsDailyTries = 20;
    static constexpr std::int64_t SmsDayMs = 24 * 60 * 60 * 1000;
    // Wrong passwords a phone takes in the window from the first of them.
    static constexpr int SignInTries = 10;
    static constexpr std::int64_t SignInWindowMs = 60 * 60 * 1000;
    static constexpr std::int64_t TempTokenValidMs = 10 * 60 * 1000;
    static constexpr std::int64_t CheckInBonus = 10LL * 1024 * 1024;

    explicit Accounts(Context& context);
    void addRoutes(ApiRoutes& routes);

    // Needs the database locked.
    SeededUser createUser(const std::string& phone, const std::string& password, const std::string& nickName);
    std::string issueToken(std::int64_t uid, const char* kind);
    std::optional<std::string> smsCode(const std::string& phone);
    bool userExists(std::int64_t uid);

private:
    ApiReply tempToken(ApiCall& call);
    ApiReply sendSms(ApiCall& call);
    ApiReply registerUser(ApiCall& call);
    ApiReply login(ApiCall& call);
    ApiReply findPassword(ApiCall& call);
    ApiReply logout(ApiCall& call);
    ApiReply info(ApiCall& call);
    ApiReply dailyClick(ApiCall& call);
    ApiReply feedback(ApiCall& call);
    ApiReply invitationCode(ApiCall& call);

    // Throws unless the phone's pending code is `code`; a match uses it up.
    void useSmsCode(const std::string& phone, const std::string& code);
    // The wrong tries of a kind ("sms", "sign-in") a phone had in the window
    // that began with the first of them; counted alike for a phone no one has.
    int failures(const char* kind, const std::string& phone, std::int64_t windowMs);
    void countFailure(const char* kind, const std::string& phone, std::int64_t windowMs);
    void clearFailures(const char* kind, const std::string& phone);
    std::string signInReply(std::int64_t uid, const std::string& token);
    std::string passwordHash(const std::string& password, const std::string& salt) const;

    Context& context;
};

}  // namespace standin
