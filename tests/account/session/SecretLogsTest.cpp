#include "account/job/FeedBackService.h"
#include "account/job/UserInfoService.h"
#include "account/session/LoginService.h"
#include "account/session/SignOutService.h"
#include "app/foundation/record/FeedBack.h"
#include "tests/account/session/SessionTestSupport.h"
#include "tests/support/qt/BackgroundWork.h"
#include "tests/support/qt/MessageCapture.h"

#include <QThreadPool>

namespace {

const char kSecretPassword[] = "pw-secret-5e1a";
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
    server->createUser("13300000000", kSecretPassword);
    User form;
    form.userName = QStringLiteral("13300000000");
    form.password = QString::fromLatin1(kSecretPassword);
    server->scriptFault("/api/user/v1/login", standin::Fault::status(911, "手机号或密码错误", 1));
    for (int attempt = 0; attempt < 2; ++attempt)
        runToEnd<LoginService>(new LoginService(nullptr, settings.get()), [&](auto* job) { job->login(&form); });
    const QString token = UserService::USER->userToken;
    ASSERT_FALSE(token.isEmpty());

    auto* info = new UserInfoService(token);
    info->setAutoDelete(false);
    runToEnd<UserInfoService>(info, [](auto* job) { QThreadPool::globalInstance()->start(job); });
    const QString webToken = UserService::USER->webToken;
    ASSERT_FALSE(webToken.isEmpty());

    // A reply that echoes the message must not carry it into the log either.
    FeedBack feedBack;
    feedBack.problemDesc = QString::fromLatin1(kFeedback);
    feedBack.phone = QStringLiteral("131");
    lie("/api/feedback/v1/add", std::string("\"") + kFeedback + "\"");
    runToEnd<FeedBackService>(new FeedBackService(),
                              [&](auto* job) { job->submitFeedBack(&feedBack, UserService::USER); });

    server->scriptFault("/api/user/logout", standin::Fault::httpStatus(502));
    SignOutService::signOut(settings.get());
    ASSERT_TRUE(waitFor([&] { return requestCount() == 5 && lastRequest().status != 0; }));
    BackgroundWork::waitForDone();
    QCoreApplication::processEvents();

    EXPECT_FALSE(capture.texts().isEmpty());
    for (const QString& text : capture.texts())
        for (const QString& secret : {QString::fromLatin1(kSecretPassword), token, webToken, QString::fromLatin1(kFeedback)})
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}

}  // namespace
