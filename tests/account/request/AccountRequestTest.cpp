/*
 * Checks what the account request builders put on the wire and how a request is refused when its
 * address is insecure. The send helper gives a builder a recording listener, waits until that
 * listener is destroyed and returns what it noted. The first test runs a table of builders as one
 * session, in which later rows use tokens and codes that earlier ones produced, and compares the
 * logged request with the row. The other two tests switch to an insecure address and look at the
 * refusal that comes back and at the thread on which the refused job is freed.
 */
#include "account/job/UserInfoService.h"
#include "account/request/MobileMessageService.h"
#include "account/request/TokenService.h"
#include "account/user/UserService.h"
#include "app/foundation/http/SecretRoute.h"
#include "app/foundation/record/FeedBack.h"
#include "tests/account/AccountTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

class AccountRequests : public AccountTest {
protected:
    // Sends one request through the builder, waits until its listener is gone
    // and returns what it reported.
    std::shared_ptr<Outcome> send(const std::function<void(AbstractBusinessResultListener*)>& build) {
        // Shared with the listener, so the results can still be read after the listener is gone.
        auto outcome = std::make_shared<Outcome>();
        build(new RecordingBusinessListener(outcome));
        // The ASSERT macros return without a value, so they can't be used in a function that
        // returns one. After a timeout the caller still gets the outcome, as far as it was filled.
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        return outcome;
    }
};

// Each request in a real sequence (a token fetched, codes sent, a user
// registered, ...): the stand-in answers 900 only to a valid signature, a
// valid token where one is needed and the parameters it expects.
TEST_F(AccountRequests, EveryBuilderSendsItsPathHeadersAndExactBody) {
    const QString uid = QString::number(seeded.uid);
    const QString token = q(seeded.token);
    auto user = std::make_unique<User>();
    user->userId = uid;
    user->userToken = token;
    user->userName = QString::fromLatin1(kPhone);
    user->nickName = QStringLiteral("读者甲");
    user->password = QString::fromLatin1(kPassword);
    auto newcomer = std::make_unique<User>();
    newcomer->userName = QStringLiteral("13200000000");
    // The quotes here and in the password have to be escaped in the JSON body; the comparison with
    // the parsed row fails if they are not.
    newcomer->nickName = QStringLiteral("新 \"人\"");
    newcomer->password = QStringLiteral("p@ss \"word\"");
    User guest;
    FeedBack feedBack;
    feedBack.problemDesc = QStringLiteral("翻页太慢了 <b>&</b>");
    feedBack.phone = QStringLiteral("me@example.org");
    QString channel = QStringLiteral("123");
    // Empty until the first row has run. The rows capture it by reference and so read the value it
    // has when their turn comes.
    QString tempToken;
    // Asks the server at the time of the call, so it yields a code only after the row that sends
    // an SMS to that phone; before that it gives an empty text.
    const auto code = [&](const char* phone) { return q(server->smsCode(phone).value_or("")); };

    struct Case {
        const char* name;
        const char* path;
        std::function<QString()> token;  // empty: no "token" header
        std::function<QString()> param;  // empty: no "param" member; else the exact object
        std::function<void(AbstractBusinessResultListener*)> build;
    };
    // Wraps a fixed text as a function, since the param column holds functions that are called
    // only when the row runs.
    const auto text = [](QString value) { return [value] { return value; }; };
    const Case cases[] = {
        {"temporary token", "/api/token/v1/temp", {}, text(R"({"data":"123"})"),
         [](auto* l) { TokenService().loadTempToken(l); }},
        {"sms", "/api/sms/v1/sendrigstersms", [&] { return tempToken; },
         text(R"({"countryCode":"0086","phone":"13200000000"})"),
         [&](auto* l) { MobileMessageService().sendRegistor("0086", "13200000000", tempToken, l); }},
        {"registration", "/api/user/v1/register", {},
         [&] {
             return QStringLiteral(R"({"channel":"123","confirmPwd":"p@ss \"word\"","countryCode":"0086",)"
                                   R"("invitationCode":"","nickName":"新 \"人\"","phone":"13200000000",)"
                                   R"("pwd":"p@ss \"word\"","smsCode":"%1"})").arg(code("13200000000"));
         },
         [&](auto* l) {
             // The code is looked up a second time here; it is still the one in the expected body,
             // because that was built just before this request used it up.
             UserService().registerUser(newcomer.get(), code("13200000000"), newcomer->password, "0086", &channel, l);
         }},
        {"sign-in", "/api/user/v1/login", {}, text(R"({"phone":"13100000000","pwd":"pw-1"})"),
         [&](auto* l) { UserService().login(user.get(), l, "登录中......"); }},
        {"user info", "/api/user/v1/info", [&] { return token; }, text(R"({"cba":"nba"})"),
         [&](auto* l) { UserService().loadUserInfo(token, l); }},
        {"check-in", "/api/user/v1/dailyClick", [&] { return token; }, {},
         [&](auto* l) { UserService().report(token, l); }},
        {"invitation code", "/api/user/getInviCode", [&] { return token; }, {},
         [&](auto* l) { UserService().getUserInvtCode(user.get(), l); }},
        {"feedback of a user", "/api/feedback/v1/add", [&] { return token; },
         [&] {
             return QStringLiteral(R"({"phone":"me@example.org","problemDesc":"翻页太慢了 <b>&</b>",)"
                                   R"("uid":"%1","userName":"读者甲"})").arg(uid);
         },
         [&](auto* l) { UserService().submitFeedBack(&feedBack, user.get(), l); }},
        {"feedback of the guest", "/api/feedback/v1/add", {},
         text(R"({"phone":"me@example.org","problemDesc":"翻页太慢了 <b>&</b>"})"),
         [&](auto* l) { UserService().submitFeedBack(&feedBack, &guest, l); }},
        {"feedback without a user", "/api/feedback/v1/add", {},
         text(R"({"phone":"me@example.org","problemDesc":"翻页太慢了 <b>&</b>"})"),
         [&](auto* l) { UserService().submitFeedBack(&feedBack, nullptr, l); }},
        {"sign-out", "/api/user/logout", [&] { return token; }, [&] { return QStringLiteral(R"({"data":"%1"})").arg(uid); },
         [&](auto* l) { UserService().loginOut(user.get(), l, "退出用户"); }},
        {"sms for the reset", "/api/sms/v1/sendrigstersms", [&] { return tempToken; },
         text(R"({"countryCode":"0086","phone":"13100000000"})"),
         [&](auto* l) { MobileMessageService().sendRegistor("0086", "13100000000", tempToken, l); }},
        {"password reset keeps its swapped names", "/api/user/findPwd", {},
         [&] {
             return QStringLiteral(R"({"confirmPwd":"pw-2","phone":"13100000000","pwd":"pw-2","smsCode":"%1"})")
                 .arg(code(kPhone));
         },
         [&](auto* l) {
             // Changed only when this row runs: the sign-in row above shares the same user and
             // expects the old password in its body.
             user->password = QStringLiteral("pw-2");
             UserService().findPassword(user.get(), code(kPhone), "pw-2", l, "message");
         }},
    };
    // Rows can't be reordered freely. The first supplies the temporary token for both SMS rows,
    // the SMS to 13200000000 supplies the code for the registration, and the later one to
    // 13100000000 the code for the password reset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expectedParam = c.param ? c.param() : QString();  // before a code is used up
        // Taken on both sides of the request, so the timestamp in the body has to lie between the
        // two readings.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const std::shared_ptr<Outcome> outcome = send(c.build);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        EXPECT_EQ(outcome->successes, 1) << outcome->code << " " << outcome->message.toStdString();
        // In practice this runs for the first row, whose reply holds the token in "data"; once it
        // is filled, later replies leave it alone.
        if (tempToken.isEmpty()) tempToken = QJsonDocument::fromJson(outcome->body).object().value("data").toString();

        const standin::LoggedRequest request = lastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        EXPECT_FALSE(header(request, "sign").empty());
        // A row without a token function demands that the header is absent, not merely empty.
        EXPECT_EQ(request.headers.count("token"), c.token ? 1u : 0u);
        if (c.token) {
            EXPECT_EQ(q(header(request, "token")), c.token());
        }
        const QJsonObject body = bodyOf(request);
        const QJsonObject common = body.value("commonData").toObject();
        EXPECT_EQ(common.value("terminal").toString(), QStringLiteral("UnKnow"));
        ASSERT_TRUE(common.value("timestamp").isDouble()) << "timestamp is a bare number";
        // A double is exact for whole numbers up to 2^53, about 9.0e15, so a 13-digit millisecond
        // count survives the cast unchanged.
        EXPECT_GE(qint64(common.value("timestamp").toDouble()), before);
        EXPECT_LE(qint64(common.value("timestamp").toDouble()), after);
        EXPECT_EQ(common.size(), 2);
        if (c.param) {
            // Parsed objects are compared, so spacing and key order don't count here, but a
            // missing, extra or differently typed member does.
            EXPECT_EQ(body.value("param").toObject(), QJsonDocument::fromJson(expectedParam.toUtf8()).object());
            EXPECT_EQ(body.size(), 2);
        } else {
            // Without parameters the member has to be left out altogether; an empty "param" object
            // would fail this.
            EXPECT_EQ(body.keys(), QStringList{"commonData"});
        }
        // Keys in ascending order, values quoted but the timestamp.
        const std::string& raw = request.body;
        EXPECT_LT(raw.find("\"commonData\""), raw.find("\"terminal\""));
        // Searches the raw text for the plain digits right after the colon, which a quoted number
        // or one written with an exponent would not match.
        EXPECT_NE(raw.find("\"timestamp\":" + std::to_string(qint64(common.value("timestamp").toDouble()))),
                  std::string::npos);
    }
}

TEST_F(AccountRequests, ToAnInsecureAddressNothingWithASecretIsSent) {
    // A documentation address: nothing may try to reach it.
    useApi(QStringLiteral("http://192.0.2.7:9"), 1);
    User user;
    user.userId = QStringLiteral("7");
    user.userToken = QStringLiteral("tok");
    user.password = QStringLiteral("pw");
    // The login carries a password, loginOut and loadUserInfo a token, and sendRegistor the
    // temporary token. A new builder that sends such a value belongs in this list.
    const std::function<void(AbstractBusinessResultListener*)> secretRequests[] = {
        [&](auto* l) { UserService().login(&user, l); },
        [&](auto* l) { UserService().loginOut(&user, l); },
        [](auto* l) { UserService().loadUserInfo("tok", l); },
        [](auto* l) { MobileMessageService().sendRegistor("0086", "131", "temp", l); },
    };
    for (const auto& build : secretRequests) {
        auto outcome = std::make_shared<Outcome>();
        build(new RecordingBusinessListener(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        // A refusal takes the same path as any other failure: the listener hears of it once and is
        // then destroyed.
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->code, SecretRoute::refusedCode());
        EXPECT_EQ(outcome->message, SecretRoute::refusedText());
    }
}

// A job refused before sending is freed as the request layer frees any
// other: on its own thread, where its signals' receivers are, not on the
// request thread that reported the refusal.
TEST_F(AccountRequests, ARefusedJobIsFreedOnItsOwnThread) {
    useApi(QStringLiteral("http://192.0.2.7:9"), 1);
    auto* job = new UserInfoService(QStringLiteral("tok"));
    std::atomic<QThread*> freedOn{nullptr};
    // With no receiver object the lambda runs directly on the thread that deletes the job, which
    // is the thread to be recorded. That may be a different one from the test's, hence the atomic.
    QObject::connect(job, &QObject::destroyed, [&freedOn] { freedOn = QThread::currentThread(); });
    int failure = 0;
    QObject receiver;
    // The receiver lives on the test's thread, so a signal emitted on another thread is queued to
    // it and the plain int is written only here.
    QObject::connect(job, &UserInfoService::fail, &receiver, [&failure](int code, QString) { failure = code; });
    // Called directly and not through a thread pool, so no pool deletes the job after run() and
    // the deletion seen below comes from the refusal.
    job->run();
    ASSERT_TRUE(waitFor([&] { return freedOn.load() != nullptr; }));
    EXPECT_EQ(freedOn.load(), QThread::currentThread());
    EXPECT_EQ(failure, SecretRoute::refusedCode());
}

}  // namespace
