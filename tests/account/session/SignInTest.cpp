#include "account/job/RegisterService.h"
#include "account/session/LoginService.h"
#include "tests/account/session/SessionTestSupport.h"

#include <QPointer>

#include <optional>

namespace {

// What the UI thread saw when a job's signal arrived.
struct Arrival {
    QString signal;
    QString message;
    QString userId;
    QString token;
    QString settingsUser;
    bool exited = true;
    int cachedBooks = -1;
};

class SignIn : public SessionTest {
protected:
    QObject context;  // lives on the UI thread: the slots below run there
    std::vector<Arrival> arrivals;

    void record(const QString& signal, const QString& message = QString()) {
        arrivals.push_back({signal, message, UserService::USER->userId, UserService::USER->userToken,
                            settings->getUserId(), settings->getUserExitStatus(),
                            int(FileUIService::FileEBookList->size())});
    }

    // Signs in with the form's phone and password; waits for the one signal.
    void signIn() {
        auto* job = new LoginService(nullptr, settings.get());
        QObject::connect(job, &LoginService::loginFinish, &context, [this] { record("finish"); },
                         Qt::QueuedConnection);
        QObject::connect(job, &LoginService::loginFail, &context, [this](QString m) { record("fail", m); },
                         Qt::QueuedConnection);
        User form;
        form.userName = QStringLiteral("13100000000");
        form.password = QStringLiteral("pw-1");
        job->login(&form);
        ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
        QCoreApplication::processEvents();  // a second signal would be here by now
        ASSERT_EQ(arrivals.size(), 1u);
    }

    static std::unique_ptr<User> row(const char* id) { return std::unique_ptr<User>(UserService().loadByUserId(id)); }
};

TEST_F(SignIn, TheUserTableSettingsAndCachesChangeBeforeTheSignal) {
    cacheBook(5);  // the previous user's shelf
    settings->init(QStringLiteral("77"));
    settings->saveUserExitStatus(true);  // signed out in an earlier session
    settings->init(User::NoneLoginUserId);
    server.script("/api/user/v1/login",
                  ok(R"({"uid":77,"nickName":"读者乙","phone":"13100000000","token":"tk-77","invitationCode":"I7"})"));

    signIn();
    const Arrival& seen = arrivals.front();
    EXPECT_EQ(seen.signal, "finish");
    EXPECT_EQ(seen.userId, "77");
    EXPECT_EQ(seen.token, "tk-77");
    EXPECT_EQ(seen.settingsUser, "77");
    EXPECT_FALSE(seen.exited);
    EXPECT_EQ(seen.cachedBooks, 0);
    EXPECT_EQ(UserService::USER->nickName, QStringLiteral("读者乙"));
    EXPECT_EQ(UserService::USER->invitationCode, QStringLiteral("I7"));
    EXPECT_GT(UserService::USER->times, 0);
    EXPECT_FALSE(UserConfigService::storedExitStatus("77"));
    auto stored = row("77");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->userToken, QStringLiteral("tk-77"));
    EXPECT_EQ(stored->times, UserService::USER->times);

    // The same user again: the row is updated, not doubled.
    arrivals.clear();
    server.script("/api/user/v1/login",
                  ok(R"({"uid":"77","nickName":"n","phone":"13100000000","token":"tk-new","invitationCode":""})"));
    signIn();
    EXPECT_EQ(arrivals.front().signal, "finish");
    EXPECT_EQ(row("77")->userToken, QStringLiteral("tk-new"));
}

TEST_F(SignIn, UserIdsBeyond32BitsSurvive) {
    for (const char* uid : {"1099511627776", "\"1099511627776\"", "\"9223372036854775807\""}) {
        SCOPED_TRACE(uid);
        arrivals.clear();
        server.script("/api/user/v1/login", ok(std::string(R"({"uid":)") + uid + R"(,"token":"t"})"));
        signIn();
        EXPECT_EQ(arrivals.front().signal, "finish");
        const QString expected = QString::fromLatin1(uid).remove('"');
        EXPECT_EQ(arrivals.front().userId, expected);
        EXPECT_NE(row(expected.toLatin1().constData()), nullptr);
    }
}

// Every bad reply ends in exactly one failure, and nothing is stored.
TEST_F(SignIn, BadRepliesFailOnceAndStoreNothing) {
    useApi(q(server.url("")), 1);
    struct Case {
        const char* name;
        LoopbackServer::Reply reply;
        const char* message;  // contained in the failure's message
    };
    LoopbackServer::Reply dropped{200, ""};
    dropped.generatedBytes = 100000;
    dropped.dropAfter = 1000;
    LoopbackServer::Reply silent{200, ""};
    silent.neverAnswer = true;
    const Case cases[] = {
        {"HTML", {200, "<html><body>502</body></html>", "text/html"}, "data format error !!"},
        {"empty body", {200, ""}, "data format error !!"},
        {"no data", {200, R"({"statusCode":900,"msg":"ok"})"}, "data format error !!"},
        {"data not an object", ok(R"("tk")"), "data format error !!"},
        {"uid 0", ok(R"({"uid":0,"token":"t"})"), "data format error !!"},
        {"uid negative", ok(R"({"uid":-5,"token":"t"})"), "data format error !!"},
        {"uid text", ok(R"({"uid":"abc","token":"t"})"), "data format error !!"},
        {"uid fraction", ok(R"({"uid":7.5,"token":"t"})"), "data format error !!"},
        {"uid missing", ok(R"({"token":"t"})"), "data format error !!"},
        {"token empty", ok(R"({"uid":7,"token":""})"), "data format error !!"},
        {"token missing", ok(R"({"uid":7})"), "data format error !!"},
        {"refused by the server", {200, R"({"statusCode":901,"msg":"账号或密码错误"})"}, "账号或密码错误"},
        {"reply dropped", dropped, ""},
        {"no answer", silent, "超时"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        server.script("/api/user/v1/login", c.reply);
        signIn();
        const Arrival& seen = arrivals.front();
        EXPECT_EQ(seen.signal, "fail");
        EXPECT_TRUE(seen.message.contains(QString::fromUtf8(c.message))) << seen.message.toStdString();
        EXPECT_FALSE(seen.message.isEmpty());
        EXPECT_EQ(seen.userId, "-1");
        EXPECT_EQ(seen.settingsUser, "-1");
        EXPECT_EQ(row("7"), nullptr);
        std::unique_ptr<User> any(UserService().loadLastLoginedUser());
        EXPECT_EQ(any, nullptr);
    }
}

TEST_F(SignIn, ARefusedConnectionGivesItsMessage) {
    useApi(q(server.refusedUrl("")), 5);
    signIn();
    EXPECT_EQ(arrivals.front().signal, "fail");
    EXPECT_TRUE(arrivals.front().message.startsWith(QStringLiteral("网络连接被拒绝")));
}

TEST_F(SignIn, RegistrationKeepsOneRowAndTheShelf) {
    cacheBook(5);
    storeUser("88", "old", "131", 1);
    server.script("/api/user/v1/register", ok(R"({"uid":88,"nickName":"新","phone":"132","token":"tk-88"})"));
    auto* job = new RegisterService(nullptr, settings.get());
    QObject::connect(job, &RegisterService::registerFinish, &context, [this] { record("finish"); },
                     Qt::QueuedConnection);
    User form;
    QString channel = QStringLiteral("123");
    job->registerUser(&form, "1234", "pw", "0086", &channel);
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(arrivals.front().userId, "88");
    EXPECT_EQ(arrivals.front().settingsUser, "88");
    EXPECT_EQ(arrivals.front().cachedBooks, 1);
    EXPECT_EQ(row("88")->userToken, QStringLiteral("tk-88"));
}

}  // namespace
