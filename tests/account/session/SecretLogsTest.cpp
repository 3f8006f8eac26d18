#include "account/job/FeedBackService.h"
#include "account/job/UserInfoService.h"
#include "account/session/LoginService.h"
#include "account/session/SignOutService.h"
#include "app/foundation/record/FeedBack.h"
#include "tests/account/session/SessionTestSupport.h"
#include "tests/support/qt/MessageCapture.h"

#include <QThreadPool>

namespace {

const char kPassword[] = "pw-secret-5e1a";
const char kToken[] = "tok-secret-8b2c";
const char kWebToken[] = "web-secret-3d4f";
const char kFeedback[] = "feedback-secret-9a7e";

// Runs a job and waits until the request layer has deleted it.
template <typename Job>
void runToEnd(Job* job, const std::function<void(Job*)>& start) {
    QPointer<Job> alive(job);
    start(job);
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }));
    QCoreApplication::processEvents();
}

class SecretLogs : public SessionTest {};

// Every message written while a user signs in (also failing), is looked up,
// sends feedback and signs out: none holds a password, token or feedback text.
TEST_F(SecretLogs, NoLogLineHoldsASecret) {
    MessageCapture capture;
    User form;
    form.userName = QStringLiteral("13100000000");
    form.password = QString::fromLatin1(kPassword);
    for (const bool refused : {true, false}) {
        server.script("/api/user/v1/login",
                      refused ? LoopbackServer::Reply{500, std::string(R"({"statusCode":901,"msg":"no"})")}
                              : ok(std::string(R"({"uid":77,"phone":"131","token":")") + kToken + "\"}"));
        runToEnd<LoginService>(new LoginService(nullptr, settings.get()), [&](auto* job) { job->login(&form); });
    }
    ASSERT_EQ(UserService::USER->userToken, QString::fromLatin1(kToken));

    server.script("/api/user/v1/info", ok(std::string(R"({"userToken":")") + kWebToken + "\"}"));
    auto* info = new UserInfoService(UserService::USER->userToken);
    info->setAutoDelete(false);
    runToEnd<UserInfoService>(info, [](auto* job) { QThreadPool::globalInstance()->start(job); });

    FeedBack feedBack;
    feedBack.problemDesc = QString::fromLatin1(kFeedback);
    feedBack.phone = QStringLiteral("131");
    server.script("/api/feedback/v1/add", ok(std::string("\"") + kFeedback + "\""));
    runToEnd<FeedBackService>(new FeedBackService(),
                              [&](auto* job) { job->submitFeedBack(&feedBack, UserService::USER); });

    server.script("/api/user/logout", {502, "bad gateway", "text/plain"});
    SignOutService::signOut(settings.get());
    ASSERT_TRUE(waitForRequests(5));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    EXPECT_FALSE(capture.texts().isEmpty());
    for (const QString& text : capture.texts())
        for (const char* secret : {kPassword, kToken, kWebToken, kFeedback})
            EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << text.toStdString();
}

}  // namespace
