#include "account/job/CheckCodeResultService.h"
#include "account/job/CheckCodeService.h"
#include "account/job/FeedBackService.h"
#include "account/job/PasswordFindService.h"
#include "account/job/ReportUserService.h"
#include "account/job/UserInfoService.h"
#include "account/util/UserUtilService.h"
#include "app/foundation/record/FeedBack.h"
#include "tests/account/AccountTestSupport.h"

#include <QPointer>
#include <optional>
#include <QThreadPool>

namespace {

class AccountJobs : public AccountTest {
protected:
    QObject context;
    QStringList seen;  // signal name and argument, in arrival order on the UI thread

    // Adds one line per signal: the name, then the arguments, joined by colons. A signal with the
    // text x, watched as "fail", becomes fail:x, and one without arguments leaves just the name.
    // The arguments have to convert to QString.
    template <typename Sender, typename Signal>
    void watch(Sender* sender, Signal signal, const QString& name) {
        // The job may emit on another thread; queued delivery to context moves the slot to the
        // test's thread, so seen needs no lock. The name is copied because watch has returned by
        // the time the slot runs.
        QObject::connect(sender, signal, &context, [this, name](auto... args) {
            seen << QStringList{name, QString(args)...}.join(QLatin1Char(':'));
        }, Qt::QueuedConnection);
    }
    // Here n is the total since seen was last cleared, not the number still to come. A surplus
    // signal also ends the wait and then shows up when the caller compares the whole list.
    bool waitForSignals(int n) {
        const bool arrived = waitFor([&] { return seen.size() >= n; });
        QCoreApplication::processEvents();  // one too many would be here by now
        return arrived;
    }
};

TEST_F(AccountJobs, AnEmptyTemporaryTokenSendsNoSms) {
    lie("/api/token/v1/temp", R"("")");
    QPointer<CheckCodeResultService> sms = new CheckCodeResultService();
    auto* job = new CheckCodeService(sms, "0086", "13100000000");
    watch(job, &CheckCodeService::checkCodeFail, "fail");
    job->load();
    ASSERT_TRUE(waitForSignals(1));
    EXPECT_EQ(seen, QStringList{QStringLiteral("fail:出现问题，与客服联系 !!")});
    EXPECT_EQ(requestCount(), 1u);
    // Freed with the job, on its own thread.
    EXPECT_TRUE(waitFor([&] { return sms.isNull(); }));
}

TEST_F(AccountJobs, TheSmsGoesUnderTheTemporaryTokenAndItsFailureIsShown) {
    for (const bool smsFails : {false, true}) {
        SCOPED_TRACE(smsFails);
        seen.clear();
        // The count runs on across both rounds, so the wait below asks for two more: the token
        // request and the SMS request.
        const std::size_t before = requestCount();
        const char* phone = smsFails ? "61234568" : "61234567";
        // Only the SMS path fails, so the token is still fetched and the error has to come from
        // the second service.
        if (smsFails) server->scriptFault("/api/sms/v1/sendrigstersms", standin::Fault::status(909, "发送过于频繁"));
        QPointer<CheckCodeResultService> sms = new CheckCodeResultService();
        auto* job = new CheckCodeService(sms, "00852", phone);
        watch(job, &CheckCodeService::checkCodeFail, "token");
        watch(sms.data(), &CheckCodeResultService::checkCodeFail, "sms");
        job->load();
        ASSERT_TRUE(waitForRequests(before + 2));
        const standin::LoggedRequest request = lastRequest();
        EXPECT_EQ(request.path, "/api/sms/v1/sendrigstersms");
        EXPECT_FALSE(header(request, "token").empty());
        EXPECT_EQ(bodyOf(request).value("param").toObject().value("countryCode").toString(), "00852");
        ASSERT_TRUE(waitFor([&] { return sms.isNull(); }));  // the SMS request freed it
        // A queued call already posted to context outlives its sender, so a signal sent just
        // before the deletion still arrives here.
        QCoreApplication::processEvents();
        if (smsFails) {
            EXPECT_EQ(seen, QStringList{QStringLiteral("sms:发送过于频繁")});
        } else {
            // Accepted under the temporary token: a code is on its way.
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_TRUE(server->smsCode(phone).has_value());
        }
    }
}

TEST_F(AccountJobs, PhoneRules) {
    struct Case {
        const char* area;
        const char* phone;
        // Empty means accepted. Under 0086 and 00086 the rows want 11 digits starting with 1, so
        // 23100000000, the 10 digits of 1310000000 and the 12 of 131000000001 are refused. Under
        // 001, 15 digits pass and so does an empty number, while 555-0100 does not.
        const char* message;
    } cases[] = {
        {"0086", "13100000000", ""},
        {"00086", "19912345678", ""},
        {"0086", "23100000000", "国内手机号格式不正确 !!"},
        {"0086", "1310000000", "国内手机号格式不正确 !!"},
        {"0086", "131000000001", "国内手机号格式不正确 !!"},
        {"00086", "1310000000a", "国内手机号格式不正确 !!"},
        {"0086", "", "国内手机号格式不正确 !!"},
        {"00852", "61234567", ""},
        {"001", "123456789012345", ""},
        {"001", "", ""},
        {"001", "555-0100", "手机号格式不正确 !!"},
        {"-1", "12a", "手机号格式不正确 !!"},
    };
    UserUtilService check;
    for (const Case& c : cases)
        EXPECT_EQ(check.checkUserMobileNumber(c.area, c.phone), QString::fromUtf8(c.message))
            << c.area << " " << c.phone;
}

TEST_F(AccountJobs, UserInfoFillsTheCurrentUserBeforeItSignals) {
    struct Case {
        const char* name;
        const char* data;
        // Bytes in whole units of 1048576, the rest dropped: 1073741824 gives 1024M, and 1572864,
        // which is 1.5 units, gives 1M. A size sent as text counts too, and a missing one gives
        // 0M.
        const char* defaultSize;
        const char* giveSize;
        // The number 1 sets the flag; 0 and the JSON value true leave it off.
        bool warn;
        long long total;
        // Unlike the sizes, a member id sent as the text "3" is not converted and yields 0.
        int member;
    } cases[] = {
        {"sizes as numbers", R"({"defaultInvitationSize":1073741824,"giveInvitationSize":1572864,"hasWarnStorage":1,)"
                             R"("userStorageVo":{"totalSize":10737418240,"usedSize":5,"freeSize":6},"memberId":3})",
         "1024M", "1M", true, 10737418240LL, 3},
        {"sizes as texts", R"({"defaultInvitationSize":"2097152","hasWarnStorage":0,)"
                           R"("userStorageVo":{"totalSize":"42"},"memberId":"3"})",
         "2M", "0M", false, 42, 0},
        {"missing values", R"({"hasWarnStorage":true})", "0M", "0M", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        UserService::resetUser();
        User* user = UserService::USER;
        user->userId = QStringLiteral("77");
        user->userToken = QStringLiteral("tk-77");
        user->nickName = QStringLiteral("nick");
        // The shared members go in right after the opening brace and end with a comma, so a row's
        // object needs at least one member of its own.
        lie("/api/user/v1/info", std::string(c.data).insert(1, R"("invitationCode":"INV","userToken":"web-1",)"
                                                                  R"("inviteDesc":"邀请",)"));
        auto* job = new UserInfoService(user->userToken);
        // By default the pool deletes a runnable after run(), but the request layer deletes this
        // job, so leaving that on would free it twice.
        job->setAutoDelete(false);
        QObject::connect(job, &UserInfoService::userInfoFinish, &context, [&] {
            seen << user->defaultInvitationSize + "|" + user->giveInvitationSize + "|"
                    + QString::number(user->hasWarnStorage) + "|" + QString::number(user->totalSize) + "|"
                    + QString::number(user->memberId) + "|" + user->webToken + "|" + user->invitationCode;
        }, Qt::QueuedConnection);
        QThreadPool::globalInstance()->start(job);
        ASSERT_TRUE(waitForSignals(1));
        // For the first row this reads 1024M|1M|1|10737418240|3|web-1|INV. The reply's userToken,
        // web-1, must land in webToken and not replace tk-77.
        EXPECT_EQ(seen.value(0), QStringLiteral("%1|%2|%3|%4|%5|web-1|INV")
                                     .arg(c.defaultSize, c.giveSize, QString::number(c.warn),
                                          QString::number(c.total), QString::number(c.member)));
        EXPECT_EQ(header(lastRequest(), "token"), "tk-77");
        // Not touched: the sign-in token, id and names.
        EXPECT_EQ(user->userToken, QStringLiteral("tk-77"));
        EXPECT_EQ(user->userId, QStringLiteral("77"));
        EXPECT_EQ(user->nickName, QStringLiteral("nick"));
        EXPECT_EQ(user->inviteDesc, QStringLiteral("邀请"));
    }
}

TEST_F(AccountJobs, CheckInMessagesAndFigures) {
    using standin::Fault;
    const long long bonus = 10LL * 1024 * 1024 + 1024LL * 1024 * 1024;  // a new user's space and the bonus
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        const char* signal;
        // Expected totalSize afterwards. A first check-in replaces the 7 set below with the full
        // 1084227584 bytes instead of adding to it; the other rows leave the 7 alone.
        long long total;
    } cases[] = {
        {"checked in", std::nullopt, "success:签到成功，获得10M云空间", bonus},
        {"already", std::nullopt, "success:今天已经签到过了", 7},
        {"no data", Fault::noData(1), "fail:data format error !!", 7},
        {"refused", Fault::status(905, "登录已失效，请重新登录", 1), "fail:登录已失效，请重新登录", 7},
    };
    // The order matters: the first row really checks the user in, which is why the second, with
    // the same token, hears that it was already done.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        UserService::USER->totalSize = 7;
        if (c.fault) server->scriptFault("/api/user/v1/dailyClick", *c.fault);
        auto* job = new ReportUserService(q(seeded.token));
        watch(job, &ReportUserService::success, "success");
        watch(job, &ReportUserService::fail, "fail");
        job->report();
        ASSERT_TRUE(waitForSignals(1));
        EXPECT_EQ(seen, QStringList{QString::fromUtf8(c.signal)});
        EXPECT_EQ(UserService::USER->totalSize, c.total);
    }
}

TEST_F(AccountJobs, FeedbackAndPasswordResetReportOnce) {
    using standin::Fault;
    FeedBack feedBack;
    feedBack.problemDesc = QStringLiteral("字太小了");
    feedBack.phone = QStringLiteral("131");
    struct Case {
        std::optional<Fault> fault;
        // Follows "feedback:" or "reset:" in seen. A finish signal has no argument, so its line
        // ends there; a failure adds its message after another colon.
        const char* signal;
    } cases[] = {
        {std::nullopt, "finish"},
        {Fault::status(901, "太频繁", 1), "fail:太频繁"},
        {Fault::nonJson(1), "fail:data format error !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        seen.clear();
        if (c.fault) {
            server->scriptFault("/api/feedback/v1/add", *c.fault);
            server->scriptFault("/api/user/findPwd", *c.fault);
        } else {
            lie("/api/user/findPwd", "null");  // the real one wants a fresh check code
        }
        auto* feedbackJob = new FeedBackService();
        watch(feedbackJob, &FeedBackService::feedBackFinish, "feedback:finish");
        watch(feedbackJob, &FeedBackService::feedBackFail, "feedback:fail");
        feedbackJob->submitFeedBack(&feedBack, UserService::USER);
        ASSERT_TRUE(waitForSignals(1));
        // Started only after the feedback job has signalled, which fixes the order of the two
        // lines in seen.
        auto* resetJob = new PasswordFindService();
        watch(resetJob, &PasswordFindService::passwordFindFinish, "reset:finish");
        watch(resetJob, &PasswordFindService::passwordFindFail, "reset:fail");
        User form;
        form.userName = QString::fromLatin1(kPhone);
        form.password = QStringLiteral("new-pw");
        resetJob->findPassword(&form, "123456", "new-pw");
        ASSERT_TRUE(waitForSignals(2));
        EXPECT_EQ(seen, (QStringList{QStringLiteral("feedback:") + QString::fromUtf8(c.signal),
                                     QStringLiteral("reset:") + QString::fromUtf8(c.signal)}));
        server->clearFaults();
    }
}

}  // namespace
