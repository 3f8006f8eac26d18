/*
 * Checks sign-up, sign-in, password reset, text-message codes, the daily check-in, feedback and
 * the upgrade check over HTTP, against a server living in the test's own process. The helpers
 * build the request JSON by hand, and server->smsCode() stands for the user reading the code off
 * the phone. Replies are judged by the statusCode in their JSON, where 900 is success. The
 * server's time moves only when a test adds to now, so waits and expiries are met to the
 * millisecond. Within a test the order of steps matters, because live codes, counted tries and the
 * clock carry over from one step to the next.
 */
#include "standin/Accounts.h"
#include "tests/standin/StandInClient.h"

#include <sys/resource.h>

#include <algorithm>
#include <functional>

namespace {

class AccountsTest : public StandInTest {
protected:
    static constexpr const char* Phone = "13800000001";

    // The reply's "data" is the token itself, a bare string, so Answer::text(), which looks for a
    // named member of "data", cannot read it. Any other reply gives an empty token, and post()
    // then sends no token header.
    std::string tempTokenText() {
        const Answer a = api("/api/token/v1/temp", R"({"data":"123"})");
        const cJSON* data = a.data();
        return cJSON_IsString(data) ? data->valuestring : "";
    }
    // Fetches a temporary token for each send, since the request is refused with 905 when its
    // token is not one the server gave out.
    Answer sendSms(const std::string& phone, const std::string& country = "0086") {
        return api("/api/sms/v1/sendrigstersms",
                   R"({"countryCode":")" + country + R"(","phone":")" + phone + "\"}", tempTokenText());
    }
    // Sends the password as its own confirmation and always uses Phone, so a refusal comes from
    // the code, the phone's state or the tries already spent, not from mismatched passwords.
    Answer registerUser(const std::string& code, const std::string& password = "secret") {
        return api("/api/user/v1/register", R"({"channel":"123","confirmPwd":")" + password
                                                + R"(","countryCode":"-1","invitationCode":"","nickName":"Li","phone":")"
                                                + Phone + R"(","pwd":")" + password + R"(","smsCode":")" + code + "\"}");
    }
    Answer login(const std::string& password) {
        return api("/api/user/v1/login", R"({"phone":")" + std::string(Phone) + R"(","pwd":")" + password + "\"}");
    }
    // Gives six digits that differ from the phone's live code: "000000" normally, "000001" if the
    // live code is "000000". With no live code the fallback also leads to "000001". It asks the
    // server anew at each call, so it stays wrong after a new code was sent.
    std::string wrongCode(const std::string& phone = Phone) {
        const std::string code = server->smsCode(phone).value_or("000000");
        return code == "000000" ? "000001" : "000000";
    }
    // The requests that name a phone and no user, for any phone.
    Answer signIn(const std::string& phone, const std::string& password) {
        return api("/api/user/v1/login", R"({"phone":")" + phone + R"(","pwd":")" + password + "\"}");
    }
    Answer signUp(const std::string& phone, const std::string& code) {
        return api("/api/user/v1/register", R"({"channel":"123","confirmPwd":"pw","countryCode":"0086",)"
                                            R"("invitationCode":"","nickName":"Li","phone":")"
                                                + phone + R"(","pwd":"pw","smsCode":")" + code + "\"}");
    }
    Answer reset(const std::string& phone, const std::string& code, const std::string& password = "new-pw") {
        return api("/api/user/findPwd", R"({"confirmPwd":")" + password + R"(","phone":")" + phone + R"(","pwd":")"
                                            + password + R"(","smsCode":")" + code + "\"}");
    }
};

TEST_F(AccountsTest, RegistrationBySmsCodeSignsInAndSignOutEndsTheToken) {
    ASSERT_EQ(sendSms(Phone).code(), 900);
    const auto code = server->smsCode(Phone);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->size(), 6u);

    // A wrong try does not use the code up: the right one still works in the next request.
    EXPECT_EQ(registerUser(wrongCode()).code(), 906);
    const Answer registered = registerUser(*code);
    ASSERT_EQ(registered.code(), 900) << registered.body;
    EXPECT_EQ(registered.integer("uid"), 1);  // ids start at 1
    EXPECT_EQ(registered.text("phone"), Phone);
    EXPECT_EQ(registered.text("nickName"), "Li");
    const std::string token = registered.text("token");
    EXPECT_EQ(token.size(), 32u);
    EXPECT_FALSE(server->smsCode(Phone).has_value()) << "a used code is gone";
    EXPECT_EQ(registerUser(*code).code(), 906) << "a used code is gone";
    // The clock has not moved since the first send, yet this one is accepted: the one-minute wait
    // does not outlast a code that was used. The new code is needed because only a request with a
    // valid code gets as far as 910.
    ASSERT_EQ(sendSms(Phone).code(), 900);
    EXPECT_EQ(registerUser(server->smsCode(Phone).value_or("")).code(), 910) << "the phone is taken";

    const Answer info = api("/api/user/v1/info", R"({"cba":"nba"})", token);
    ASSERT_EQ(info.code(), 900);
    const cJSON* storage = standin::JsonDocument::member(info.data(), "userStorageVo");
    EXPECT_EQ(standin::JsonDocument::integer(storage, "totalSize"), options.defaultTotalSize);
    EXPECT_EQ(standin::JsonDocument::integer(storage, "usedSize"), 0);
    EXPECT_FALSE(info.text("userToken").empty());

    EXPECT_EQ(login("wrong").code(), 911);
    const Answer again = login("secret");
    ASSERT_EQ(again.code(), 900);
    // A second sign-in gets a token of its own and leaves the first valid. The sign-out below
    // relies on this: it ends the token it was sent with, and the other one goes on working.
    EXPECT_NE(again.text("token"), token);

    EXPECT_EQ(api("/api/user/logout", R"({"data":"1"})", token).code(), 900);
    EXPECT_EQ(api("/api/user/v1/info", R"({"cba":"nba"})", token).code(), 905);
    EXPECT_EQ(api("/api/user/v1/info", R"({"cba":"nba"})", again.text("token")).code(), 900);
    EXPECT_EQ(api("/api/user/v1/info", R"({"cba":"nba"})", "0123456789abcdef0123456789abcdef").code(), 905);
}

TEST_F(AccountsTest, SmsCodesExpireAllowFiveTriesAndOneSendAMinute) {
    ASSERT_EQ(sendSms(Phone).code(), 900);
    EXPECT_EQ(sendSms(Phone).code(), 909);
    // Exactly 60000 ms after the first send is enough; the wait is over at the minute, not one
    // millisecond past it.
    now += 60 * 1000;
    ASSERT_EQ(sendSms(Phone).code(), 900);
    const std::string code = *server->smsCode(Phone);
    // Counted from the second send, the code is now 300001 ms old, one millisecond past its five
    // minutes. The answer is 907, distinct from 906 for a wrong code.
    now += 5 * 60 * 1000 + 1;
    EXPECT_EQ(registerUser(code).code(), 907);

    ASSERT_EQ(sendSms(Phone).code(), 900);
    const std::string fresh = *server->smsCode(Phone);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(registerUser(wrongCode()).code(), 906);
    // The sixth try carries the right code and is still refused, with 908 instead of 906, so the
    // limit is checked before the match can help.
    EXPECT_EQ(registerUser(fresh).code(), 908) << "five wrong tries use the code up";

    // Uses a phone that no earlier step sent a code to, so the one-minute wait cannot be the cause
    // and the refusal must come from the token.
    EXPECT_EQ(api("/api/sms/v1/sendrigstersms", R"({"countryCode":"0086","phone":"13800000009"})", "nonsense").code(),
              905);
}

TEST_F(AccountsTest, PhoneRulesFollowTheAreaCode) {
    // With 0086, also written 00086, a phone needs eleven digits starting with 1: "23800000000"
    // fails on its first digit, "1380000000" on its length. With 0044 ten digits pass, while a
    // letter or an empty phone fails. Each accepted row has a phone of its own, or the one-minute
    // wait would answer 909.
    const struct {
        const char* country;
        const char* phone;
        int code;
    } cases[] = {
        {"0086", "13800000002", 900}, {"00086", "13800000003", 900}, {"0086", "23800000000", 901},
        {"0086", "1380000000", 901},  {"0086", "1380000000x", 901}, {"0044", "7700900123", 900},
        {"0044", "77009a", 901},      {"0044", "", 901},
    };
    for (const auto& c : cases) EXPECT_EQ(sendSms(c.phone, c.country).code(), c.code) << c.country << " " << c.phone;
}

TEST_F(AccountsTest, PasswordResetNeedsTheCodeAndEndsOldSessions) {
    const standin::SeededUser user = server->createUser(Phone, "old-secret");
    ASSERT_EQ(sendSms(Phone).code(), 900);
    const std::string code = *server->smsCode(Phone);
    // Hides the fixture's reset() in order to send two passwords that can differ, "confirmPwd"
    // staying "new-secret".
    const auto reset = [&](const std::string& smsCode, const std::string& second) {
        return api("/api/user/findPwd", R"({"confirmPwd":"new-secret","phone":")" + std::string(Phone)
                                            + R"(","pwd":")" + second + R"(","smsCode":")" + smsCode + "\"}");
    };
    // Mismatched passwords get 901 without using the code up; the same code completes the reset
    // two requests later.
    EXPECT_EQ(reset(code, "other").code(), 901);
    EXPECT_EQ(reset(wrongCode(), "new-secret").code(), 906);
    ASSERT_EQ(reset(code, "new-secret").code(), 900);
    EXPECT_EQ(api("/api/user/v1/info", R"({"cba":"nba"})", user.token).code(), 905);
    EXPECT_EQ(login("old-secret").code(), 911);
    EXPECT_EQ(login("new-secret").code(), 900);
}

// Without the phone's check code, sign-in, sign-up and reset answer alike
// for a registered phone and for one that is not: no one learns who has an
// account by asking. The code's holder is told.
TEST_F(AccountsTest, WhetherAPhoneIsRegisteredIsToldOnlyToTheHolderOfItsCode) {
    const std::string known = "13800000001";
    const std::string unknown = "13800000002";
    server->createUser(known, "secret");
    // Each row is asked once for the registered phone and once for the other. Rows with sendCode
    // first get a live code for both phones, so that the code sent is wrong and not merely absent.
    const struct {
        const char* what;
        bool sendCode;
        std::function<Answer(const std::string&)> ask;
    } cases[] = {
        {"sign-in with a wrong password", false, [&](const std::string& phone) { return signIn(phone, "guess"); }},
        {"reset without a code", false, [&](const std::string& phone) { return reset(phone, "123456"); }},
        {"reset with a wrong code", true, [&](const std::string& phone) { return reset(phone, wrongCode(phone)); }},
        {"sign-up without a code", false, [&](const std::string& phone) { return signUp(phone, "123456"); }},
        {"sign-up with a wrong code", true, [&](const std::string& phone) { return signUp(phone, wrongCode(phone)); }},
    };
    for (const auto& c : cases) {
        if (c.sendCode) {
            // Two rows send codes to the same phones, and without this minute between them the
            // second would be answered 909.
            now += 60 * 1000;
            ASSERT_EQ(sendSms(known).code(), 900);
            ASSERT_EQ(sendSms(unknown).code(), 900);
        }
        const Answer toKnown = c.ask(known);
        const Answer toUnknown = c.ask(unknown);
        // Equal answers would prove nothing if both requests had succeeded, so a refusal is
        // demanded first.
        EXPECT_NE(toKnown.code(), 900) << c.what;
        EXPECT_EQ(toKnown.code(), toUnknown.code()) << c.what << ": " << toKnown.body << " / " << toUnknown.body;
        EXPECT_EQ(standin::JsonDocument::text(toKnown.root(), "msg"), standin::JsonDocument::text(toUnknown.root(), "msg"))
            << c.what;
    }

    now += 60 * 1000;
    ASSERT_EQ(sendSms(known).code(), 900);
    ASSERT_EQ(sendSms(unknown).code(), 900);
    // With the right code the answers part: 912 says that the phone has no account, and 910 that
    // it already has one.
    EXPECT_EQ(reset(unknown, server->smsCode(unknown).value_or("")).code(), 912);
    EXPECT_EQ(signUp(known, server->smsCode(known).value_or("")).code(), 910);
}

// A sign-in for an unknown phone does the password hashing a known phone's
// does, so its answer comes no sooner. Measured in processor time, which a
// busy machine does not stretch.
TEST_F(AccountsTest, ASignInForAnUnknownPhoneCostsWhatOneForAKnownPhoneDoes) {
    // The fixture's 1000 rounds would drown in the cost of the HTTP exchange; with 400000 the
    // hashing dominates the figure. The count reaches the server through restart(), and the user
    // is created after it, so both kinds of sign-in meet the same setting.
    options.passwordIterations = 400000;
    restart();
    server->createUser(Phone, "secret");
    const auto processorSeconds = [] {
        rusage usage{};
        // RUSAGE_SELF adds up all threads of the process, so the hashing done in the server's
        // threads is counted although the test thread only waits for the reply. User and system
        // time are summed, with microseconds turned into fractions of a second.
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
               + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const auto cost = [&](const std::string& phone) {
        const double before = processorSeconds();
        // Both phones must be refused with 911. The sign-ins made here have to stay below
        // Accounts::SignInTries for each phone, or the answer would turn into 915.
        EXPECT_EQ(signIn(phone, "guess").code(), 911);
        return processorSeconds() - before;
    };
    // The first sign-in also sets the hashing library up: it is left out, and
    // each figure is the smaller of two.
    cost(Phone);
    const double knownPhone = std::min(cost(Phone), cost(Phone));
    const double unknownPhone = std::min(cost("13800000002"), cost("13800000002"));
    // Half is a wide margin against noise: if the known phone costs 0.20 s, the other must cost
    // more than 0.10 s. A sign-in that skipped the hashing would come out near zero. Only a
    // cheaper unknown phone fails the test, not a dearer one.
    EXPECT_GT(unknownPhone, knownPhone / 2) << knownPhone << " s against " << unknownPhone << " s";
}

// Each code takes five wrong tries and a new code may be asked for each
// minute: without a cap across codes a guesser would get through in weeks.
TEST_F(AccountsTest, CheckCodeGuessesAreCappedPerPhoneAcrossNewCodes) {
    using standin::Accounts;
    // Spends the day's tries code by code, each code taking its full SmsTries. This uses them up
    // exactly only while SmsDailyTries is a multiple of SmsTries; a remainder would leave tries
    // over, and the right code below would be accepted.
    for (int code = 0; code < Accounts::SmsDailyTries / Accounts::SmsTries; ++code) {
        ASSERT_EQ(sendSms(Phone).code(), 900);
        for (int i = 0; i < Accounts::SmsTries; ++i) ASSERT_EQ(registerUser(wrongCode()).code(), 906);
        now += Accounts::SmsIntervalMs;
    }
    // Sending is still allowed once the tries are spent; it is the use of the code that is
    // refused. Sign-up and reset draw on the same count, so both answer 908.
    ASSERT_EQ(sendSms(Phone).code(), 900);
    const std::string code = server->smsCode(Phone).value_or("");
    EXPECT_EQ(registerUser(code).code(), 908) << "even the right code, once the day's tries are spent";
    EXPECT_EQ(reset(Phone, code).code(), 908);

    now += Accounts::SmsDayMs;
    ASSERT_EQ(sendSms(Phone).code(), 900);
    EXPECT_EQ(registerUser(server->smsCode(Phone).value_or("")).code(), 900) << "a day later";
}

// Wrong passwords are capped per phone, the same for a phone no one has;
// the owner gets in again with a reset, or after the wait.
TEST_F(AccountsTest, PasswordGuessesAreCappedPerPhone) {
    using standin::Accounts;
    const std::string unknown = "13800000002";
    server->createUser(Phone, "secret");
    // Both phones get the same number of wrong tries, each answered 911, so the refusals compared
    // below come from equal histories.
    for (int i = 0; i < Accounts::SignInTries; ++i) {
        ASSERT_EQ(signIn(Phone, "guess " + std::to_string(i)).code(), 911);
        ASSERT_EQ(signIn(unknown, "guess " + std::to_string(i)).code(), 911);
    }
    // Even the right password is refused while the cap holds; otherwise a guesser would still
    // learn of a hit.
    const Answer locked = signIn(Phone, "secret");
    EXPECT_EQ(locked.code(), 915) << locked.body;
    EXPECT_EQ(signIn(unknown, "secret").body, locked.body);

    now += Accounts::SignInWindowMs;
    EXPECT_EQ(signIn(Phone, "secret").code(), 900) << "after the wait";
    // The full number of wrong tries is available again, so nothing from the first round still
    // counts after the wait and the good sign-in.
    for (int i = 0; i < Accounts::SignInTries; ++i) ASSERT_EQ(signIn(Phone, "guess").code(), 911);
    ASSERT_EQ(signIn(Phone, "secret").code(), 915);
    ASSERT_EQ(sendSms(Phone).code(), 900);
    // The clock stays where it was when the phone was locked, so it is the reset, not the passing
    // of time, that lifts the cap.
    ASSERT_EQ(reset(Phone, server->smsCode(Phone).value_or(""), "new-secret").code(), 900);
    EXPECT_EQ(signIn(Phone, "new-secret").code(), 900) << "after a reset";
}

TEST_F(AccountsTest, CheckInOnceADayFeedbackAndInvitationCode) {
    const standin::SeededUser user = server->createUser(Phone, "secret");
    const Answer first = api("/api/user/v1/dailyClick", "", user.token);
    ASSERT_EQ(first.code(), 900);
    EXPECT_TRUE(cJSON_IsTrue(standin::JsonDocument::member(first.data(), "success")));
    // The check-in adds 10 MiB, or 10485760 bytes, to the user's space. The second one on the same
    // day reports success false and leaves the total as it was.
    EXPECT_EQ(first.integer("totalSize"), options.defaultTotalSize + 10 * 1024 * 1024);
    EXPECT_FALSE(first.text("msg").empty());
    const Answer second = api("/api/user/v1/dailyClick", "", user.token);
    EXPECT_TRUE(cJSON_IsFalse(standin::JsonDocument::member(second.data(), "success")));
    EXPECT_EQ(second.integer("totalSize"), first.integer("totalSize"));
    now += 24 * 60 * 60 * 1000;
    EXPECT_TRUE(cJSON_IsTrue(standin::JsonDocument::member(api("/api/user/v1/dailyClick", "", user.token).data(), "success")));

    EXPECT_EQ(api("/api/feedback/v1/add", R"({"phone":"qq 1234","problemDesc":"字体太小"})").code(), 900);
    EXPECT_EQ(api("/api/feedback/v1/add", R"({"phone":"x","problemDesc":""})").code(), 901);
    // As with the temporary token, "data" is a bare string here, hence the direct look at
    // valuestring.
    const Answer invitation = api("/api/user/getInviCode", "", user.token);
    ASSERT_TRUE(cJSON_IsString(invitation.data()));
    EXPECT_EQ(std::string(invitation.data()->valuestring).size(), 6u);
}

TEST_F(AccountsTest, UpgradeCheckComparesTheBuildNumber) {
    EXPECT_TRUE(cJSON_IsFalse(standin::JsonDocument::member(api("/api/appupgrade/v1/check", R"({"data":"47"})").data(),
                                                            "hasNewApp")));
    // The client reports build 47. Without a record there is nothing newer; with upgradeNum 48
    // there is. The line break in desc checks that the text comes back unchanged through JSON
    // escaping.
    standin::UpgradeRecord record;
    record.upgradeNum = 48;
    record.version = "v3.2.0";
    record.desc = "更快的翻页\n新的主题";
    server->setUpgrade(record);
    const Answer a = api("/api/appupgrade/v1/check", R"({"data":"47"})");
    EXPECT_TRUE(cJSON_IsTrue(standin::JsonDocument::member(a.data(), "hasNewApp")));
    EXPECT_EQ(a.text("version"), "v3.2.0");
    EXPECT_EQ(a.text("desc"), record.desc);
}

}  // namespace
