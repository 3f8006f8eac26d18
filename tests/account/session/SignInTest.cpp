/*
 * Signs in and registers through the session jobs and checks that the user, the settings and the
 * shelf cache are already in their new state when the job's signal arrives. The slots call record,
 * which copies that state into an Arrival, and the tests compare the copy with what they expect
 * and with the rows in the user table. The signIn helper runs one login and insists on exactly one
 * signal, so arrivals must be empty before it is called.
 */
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
        // The values are matched to the fields of Arrival by position. Several neighbours are
        // QStrings, so two swapped entries would still compile.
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
        // The job gets a pointer to this local form; the wait below keeps the form alive until a
        // signal has arrived.
        User form;
        form.userName = QString::fromLatin1(kPhone);
        form.password = QString::fromLatin1(kPassword);
        job->login(&form);
        ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
        QCoreApplication::processEvents();  // a second signal would be here by now
        ASSERT_EQ(arrivals.size(), 1u);
    }

    // The loaded user belongs to the caller, so it is wrapped at once. A null result means that
    // there is no row with this id.
    static std::unique_ptr<User> row(const QString& id) {
        return std::unique_ptr<User>(UserService().loadByUserId(id));
    }
};

TEST_F(SignIn, TheUserTableSettingsAndCachesChangeBeforeTheSignal) {
    const QString uid = QString::number(seeded.uid);
    cacheBook(5);  // the previous user's shelf
    // Stores the exit flag under the user's own settings and then switches back to the signed-out
    // user. The login therefore has to select the right settings and clear the flag itself.
    settings->init(uid);
    settings->saveUserExitStatus(true);  // signed out in an earlier session
    settings->init(User::NoneLoginUserId);

    signIn();
    // A copy and not a reference, because arrivals is cleared further down while this token is
    // still needed for comparison.
    const Arrival seen = arrivals.front();
    EXPECT_EQ(seen.signal, "finish");
    EXPECT_EQ(seen.userId, uid);
    EXPECT_FALSE(seen.token.isEmpty());
    EXPECT_EQ(seen.settingsUser, uid);
    EXPECT_FALSE(seen.exited);
    EXPECT_EQ(seen.cachedBooks, 0);
    EXPECT_EQ(UserService::USER->nickName, QStringLiteral("读者甲"));
    EXPECT_EQ(UserService::USER->userName, QString::fromLatin1(kPhone));
    EXPECT_FALSE(UserService::USER->invitationCode.isEmpty());
    EXPECT_GT(UserService::USER->times, 0);
    EXPECT_FALSE(UserConfigService::storedExitStatus(uid));
    auto stored = row(uid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->userToken, seen.token);
    EXPECT_EQ(stored->times, UserService::USER->times);

    // The same user again: a new token in the same row.
    arrivals.clear();
    signIn();
    EXPECT_EQ(arrivals.front().signal, "finish");
    EXPECT_NE(arrivals.front().token, seen.token);
    EXPECT_EQ(row(uid)->userToken, arrivals.front().token);
}

TEST_F(SignIn, UserIdsBeyond32BitsSurvive) {
    // The first id is 2^40, whose low 32 bits are all zero, so a cut to 32 bits would turn it into
    // 0. It is sent as a number and as text; 2^63 - 1 is sent only as text, since a double can't
    // hold it exactly.
    for (const char* uid : {"1099511627776", "\"1099511627776\"", "\"9223372036854775807\""}) {
        SCOPED_TRACE(uid);
        arrivals.clear();
        lie("/api/user/v1/login", std::string(R"({"uid":)") + uid + R"(,"token":"t"})");
        signIn();
        EXPECT_EQ(arrivals.front().signal, "finish");
        const QString expected = QString::fromLatin1(uid).remove('"');
        EXPECT_EQ(arrivals.front().userId, expected);
        EXPECT_NE(row(expected), nullptr);
    }
}

// Every bad reply ends in exactly one failure, and nothing is stored.
TEST_F(SignIn, BadRepliesFailOnceAndStoreNothing) {
    useApi(q(server->apiBase()), 1);
    using standin::Fault;
    // Wraps the data in an otherwise successful reply with status 900, so the failure has to come
    // from checking the data itself.
    const auto body = [](const std::string& data) {
        return Fault::body(R"({"statusCode":900,"msg":"成功","data":)" + data + "}");
    };
    struct Case {
        const char* name;
        Fault fault;
        const char* message;  // contained in the failure's message
    };
    // To be accepted, the data must be an object with a whole uid above zero and a token that
    // isn't empty. A uid of 7.5 is refused, not cut to 7.
    const Case cases[] = {
        {"HTML", Fault::nonJson(), "data format error !!"},
        {"empty body", Fault::body(""), "data format error !!"},
        {"no data", Fault::noData(), "data format error !!"},
        {"data not an object", body(R"("tk")"), "data format error !!"},
        {"uid 0", body(R"({"uid":0,"token":"t"})"), "data format error !!"},
        {"uid negative", body(R"({"uid":-5,"token":"t"})"), "data format error !!"},
        {"uid text", body(R"({"uid":"abc","token":"t"})"), "data format error !!"},
        {"uid fraction", body(R"({"uid":7.5,"token":"t"})"), "data format error !!"},
        {"uid missing", body(R"({"token":"t"})"), "data format error !!"},
        {"token empty", body(R"({"uid":7,"token":""})"), "data format error !!"},
        {"token missing", body(R"({"uid":7})"), "data format error !!"},
        {"refused by the server", Fault::status(911, "手机号或密码错误"), "手机号或密码错误"},
        {"reply dropped", Fault::drop(), ""},
        {"no answer", Fault::delay(60000), "超时"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        server->scriptFault("/api/user/v1/login", c.fault);
        signIn();
        const Arrival& seen = arrivals.front();
        EXPECT_EQ(seen.signal, "fail");
        EXPECT_TRUE(seen.message.contains(QString::fromUtf8(c.message))) << seen.message.toStdString();
        // The dropped reply's row has an empty expected text, which any message contains; this
        // line still demands that the user is told something.
        EXPECT_FALSE(seen.message.isEmpty());
        EXPECT_EQ(seen.userId, "-1");
        EXPECT_EQ(seen.settingsUser, "-1");
        // The rounds share one user table, so a row stored by any earlier bad reply would turn up
        // here as well.
        std::unique_ptr<User> any(UserService().loadLastLoginedUser());
        EXPECT_EQ(any, nullptr);
    }
}

TEST_F(SignIn, AWrongPasswordOrAStoppedServerGivesItsMessage) {
    server->clearFaults();
    // Builds its own job because signIn would send the correct password.
    auto* job = new LoginService(nullptr, settings.get());
    QObject::connect(job, &LoginService::loginFail, &context, [this](QString m) { record("fail", m); },
                     Qt::QueuedConnection);
    User form;
    form.userName = QString::fromLatin1(kPhone);
    form.password = QStringLiteral("wrong");
    job->login(&form);
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(arrivals.front().message, QStringLiteral("手机号或密码错误"));

    arrivals.clear();
    server->stop();
    signIn();
    EXPECT_EQ(arrivals.front().signal, "fail");
    EXPECT_TRUE(arrivals.front().message.startsWith(QStringLiteral("网络连接被拒绝")));
}

TEST_F(SignIn, RegistrationKeepsOneRowAndTheShelf) {
    cacheBook(5);
    lie("/api/user/v1/register", R"({"uid":88,"nickName":"新","phone":"132","token":"tk-88"})");
    // The user already has a row with an old token. The reply carries the same uid, 88, and its
    // token must replace the old one in that row.
    storeUser("88", "old", "131", 1);
    auto* job = new RegisterService(nullptr, settings.get());
    QObject::connect(job, &RegisterService::registerFinish, &context, [this] { record("finish"); },
                     Qt::QueuedConnection);
    User form;
    QString channel = QStringLiteral("123");
    job->registerUser(&form, "1234", "pw", "0086", &channel);
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(arrivals.front().userId, "88");
    EXPECT_EQ(arrivals.front().settingsUser, "88");
    // Unlike a sign-in, which leaves the shelf cache empty, registering keeps the book that was
    // cached at the start.
    EXPECT_EQ(arrivals.front().cachedBooks, 1);
    EXPECT_EQ(row("88")->userToken, QStringLiteral("tk-88"));
}

}  // namespace
