#include "account/request/MobileMessageService.h"
#include "account/request/TokenService.h"
#include "account/user/UserService.h"
#include "app/foundation/record/FeedBack.h"
#include "tests/account/AccountTestSupport.h"

#include <QDateTime>
#include <QJsonArray>

#include <functional>

namespace {

class AccountRequests : public AccountTest {
protected:
    // Sends one request through the builder and waits until its listener is gone.
    LoopbackServer::Request send(const std::function<void(AbstractBusinessResultListener*)>& build) {
        auto outcome = std::make_shared<Outcome>();
        const std::size_t before = server.requestCount();
        build(new RecordingBusinessListener(outcome));
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->successes, 1) << outcome->message.toStdString();
        EXPECT_EQ(server.requestCount(), before + 1);
        return server.requests().back();
    }
};

std::unique_ptr<User> signedInUser() {
    auto user = std::make_unique<User>();
    user->userId = QStringLiteral("1099511627776");
    user->userToken = QStringLiteral("tok-1");
    user->userName = QStringLiteral("13100000000");
    user->nickName = QStringLiteral("读者甲");
    user->password = QStringLiteral("p@ss \"word\"");
    user->invitationCode = QStringLiteral("INV9");
    return user;
}

TEST_F(AccountRequests, EveryBuilderSendsItsPathHeadersAndExactBody) {
    auto user = signedInUser();
    User guest;
    User emptyPassword;
    emptyPassword.userName = QStringLiteral("131");
    FeedBack feedBack;
    feedBack.problemDesc = QStringLiteral("翻页太慢了 <b>&</b>");
    feedBack.phone = QStringLiteral("me@example.org");
    QString channel = QStringLiteral("123");

    struct Case {
        const char* name;
        const char* path;
        const char* token;  // null: no "token" header
        const char* param;  // null: no "param" member; else the exact object
        std::function<void(AbstractBusinessResultListener*)> build;
    };
    const Case cases[] = {
        {"temporary token", "/api/token/v1/temp", nullptr, R"({"data":"123"})",
         [](auto* l) { TokenService().loadTempToken(l); }},
        {"sms", "/api/sms/v1/sendrigstersms", "temp-tk", R"({"countryCode":"0086","phone":"13100000000"})",
         [](auto* l) { MobileMessageService().sendRegistor("0086", "13100000000", "temp-tk", l); }},
        {"sign-in", "/api/user/v1/login", nullptr, R"({"phone":"13100000000","pwd":"p@ss \"word\""})",
         [&](auto* l) { UserService().login(user.get(), l, "登录中......"); }},
        {"sign-in, empty password", "/api/user/v1/login", nullptr, R"({"phone":"131","pwd":""})",
         [&](auto* l) { UserService().login(&emptyPassword, l); }},
        {"registration", "/api/user/v1/register", nullptr,
         R"({"channel":"123","confirmPwd":"c","countryCode":"0086","invitationCode":"INV9",)"
         R"("nickName":"读者甲","phone":"13100000000","pwd":"p@ss \"word\"","smsCode":"4711"})",
         [&](auto* l) { UserService().registerUser(user.get(), "4711", "c", "0086", &channel, l); }},
        {"password reset keeps its swapped names", "/api/user/findPwd", nullptr,
         R"({"confirmPwd":"p@ss \"word\"","phone":"13100000000","pwd":"second","smsCode":"4711"})",
         [&](auto* l) { UserService().findPassword(user.get(), "4711", "second", l, "message"); }},
        {"sign-out", "/api/user/logout", "tok-1", R"({"data":"1099511627776"})",
         [&](auto* l) { UserService().loginOut(user.get(), l, "退出用户"); }},
        {"user info", "/api/user/v1/info", "tok-2", R"({"cba":"nba"})",
         [](auto* l) { UserService().loadUserInfo("tok-2", l); }},
        {"check-in", "/api/user/v1/dailyClick", "tok-3", nullptr,
         [](auto* l) { UserService().report("tok-3", l); }},
        {"feedback of a user", "/api/feedback/v1/add", nullptr,
         R"({"phone":"me@example.org","problemDesc":"翻页太慢了 <b>&</b>","uid":"1099511627776","userName":"读者甲"})",
         [&](auto* l) { UserService().submitFeedBack(&feedBack, user.get(), l); }},
        {"feedback of the guest", "/api/feedback/v1/add", nullptr,
         R"({"phone":"me@example.org","problemDesc":"翻页太慢了 <b>&</b>"})",
         [&](auto* l) { UserService().submitFeedBack(&feedBack, &guest, l); }},
        {"feedback without a user", "/api/feedback/v1/add", nullptr,
         R"({"phone":"me@example.org","problemDesc":"翻页太慢了 <b>&</b>"})",
         [&](auto* l) { UserService().submitFeedBack(&feedBack, nullptr, l); }},
        {"invitation code", "/api/user/getInviCode", "tok-1", nullptr,
         [&](auto* l) { UserService().getUserInvtCode(user.get(), l); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(c.path, ok("{}"));
        server.requireSignature(c.path);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const LoopbackServer::Request request = send(c.build);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        EXPECT_TRUE(request.signatureValid);
        EXPECT_EQ(request.hasHeader("token"), c.token != nullptr);
        if (c.token) {
            EXPECT_EQ(request.header("token"), c.token);
        }

        const QJsonObject body = bodyOf(request);
        const QJsonObject common = body.value("commonData").toObject();
        EXPECT_EQ(common.value("terminal").toString(), QStringLiteral("UnKnow"));
        ASSERT_TRUE(common.value("timestamp").isDouble()) << "timestamp is a bare number";
        EXPECT_GE(qint64(common.value("timestamp").toDouble()), before);
        EXPECT_LE(qint64(common.value("timestamp").toDouble()), after);
        EXPECT_EQ(common.size(), 2);
        if (c.param) {
            EXPECT_EQ(body.value("param").toObject(),
                      QJsonDocument::fromJson(QByteArray(c.param)).object());
            EXPECT_EQ(body.size(), 2);
        } else {
            EXPECT_EQ(body.keys(), QStringList{"commonData"});
        }
        // Keys in ascending order, values quoted but the timestamp.
        const std::string raw = request.body;
        EXPECT_LT(raw.find("\"commonData\""), raw.find("\"terminal\""));
        EXPECT_NE(raw.find("\"timestamp\":" + std::to_string(qint64(common.value("timestamp").toDouble()))),
                  std::string::npos);
    }
}

TEST_F(AccountRequests, SecretsLeaveOnlyOverHttpsOrLoopback) {
    struct Address {
        const char* url;
        bool secure;
    } addresses[] = {
        {"https://api.example.org", true},      {"http://127.0.0.1:8080", true},
        {"http://localhost:1", true},           {"http://[::1]:9", true},
        {"http://api.example.org", false},      {"http://192.0.2.7:80", false},
        {"ftp://127.0.0.1", false},             {"", false},
        {"http://127.0.0.1.example.org", false},
    };
    for (const Address& a : addresses)
        EXPECT_EQ(AccountService::isSecureAddress(QString::fromLatin1(a.url)), a.secure) << a.url;
}

TEST_F(AccountRequests, ToAnInsecureAddressNothingWithASecretIsSent) {
    // A documentation address: nothing may try to reach it.
    useApi(QStringLiteral("http://192.0.2.7:9"), 1);
    auto user = signedInUser();
    const std::function<void(AbstractBusinessResultListener*)> secretRequests[] = {
        [&](auto* l) { UserService().login(user.get(), l); },
        [&](auto* l) { UserService().loginOut(user.get(), l); },
        [](auto* l) { UserService().loadUserInfo("tok", l); },
        [](auto* l) { MobileMessageService().sendRegistor("0086", "131", "temp", l); },
    };
    for (const auto& build : secretRequests) {
        auto outcome = std::make_shared<Outcome>();
        build(new RecordingBusinessListener(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->code, AccountService::NotSentCode);
        EXPECT_EQ(outcome->message, AccountService::notSentMessage());
    }
}

}  // namespace
