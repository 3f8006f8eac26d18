/*
 * Covers the feedback dialog and the pop-up for switching the user, both reached through
 * UserMainUIService. The feedback tests act inside the dialog's modal exec and compare the hub's
 * messages, the request and whether the dialog closed. The pop-up is not modal in this sense:
 * exitUser() returns while it is visible, so its tests click and measure it directly. Results of a
 * server job are waited for; refusals by the form's own checks are there at once.
 */
#include "tests/account/ui/AccountDialogTestSupport.h"
#include "tests/support/qt/OSNameOverride.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

using FeedBackAndSwitch = AccountDialogTest;

TEST_F(FeedBackAndSwitch, FeedbackChecksTextAndContactAsTyped) {
    struct Case {
        const char* text;
        const char* contact;
        const char* message;  // null: sent
    };
    // Length counts characters, not bytes: the five Chinese characters of the third case take 15
    // bytes in UTF-8 and are still too short. The last two cases show that nothing is trimmed,
    // neither six spaces nor the space before 131.
    const Case cases[] = {
        {"", "qq 1", "内容不能为空"},
        {"一二三四五六", "", "联系方式不能为空"},
        {"一二三四五", "qq 1", "内容不能小于6个字符"},
        {"      ", "qq 1", nullptr},  // spaces count
        {"一二三四五六", " 131", nullptr},
    };
    for (const Case& c : cases) {
        // The hub keeps its calls over all cases, so the wait must ask for one more than before:
        // in the last case one call is already recorded and the second is awaited.
        const int loads = hub.count(QStringLiteral("stopLoading"));
        bool open = false;
        run([&] { ui->showFeedBackDialog(); },
            [&] {
                FeedBackDialog* dialog = ui->getFeedBackDialog();
                dialog->textEdit->setPlainText(QString::fromUtf8(c.text));
                dialog->contactEdit->setText(QString::fromUtf8(c.contact));
                dialog->contactEdit->returnPressed();  // Enter in the contact field submits
                if (c.message) {
                    EXPECT_EQ(hub.lastMessage(), QString::fromUtf8(c.message)) << c.text;
                } else {
                    ASSERT_TRUE(waitForStopLoading(loads + 1));
                    EXPECT_EQ(hub.lastMessage(), QStringLiteral("您的反馈我们已经收到,谢谢您!!"));
                }
                open = dialog->getDialog()->isVisible();
            });
        EXPECT_EQ(open, c.message != nullptr) << c.text;
        if (!c.message) {
            const QJsonObject param = bodyOf(lastRequest())["param"].toObject();
            EXPECT_EQ(param["problemDesc"].toString(), QString::fromUtf8(c.text));
            EXPECT_EQ(param["phone"].toString(), QString::fromUtf8(c.contact));
        }
    }
    // Two of the five cases are sent; the three refused ones must not start the indicator at all.
    EXPECT_EQ(hub.count(QStringLiteral("startLoading")), 2);
    EXPECT_EQ(hub.count(QStringLiteral("stopLoading")), 2);
}

TEST_F(FeedBackAndSwitch, FeedbackContactStartsWithTheSignedInPhoneOnly) {
    // The name is the same for both ids, so only the id can decide whether the phone number is
    // filled in. A guest can still hold the name of the user who left.
    UserService::USER->userName = QString::fromLatin1(kPhone);
    for (const char* userId : {"-1", "42"}) {
        UserService::USER->userId = QString::fromLatin1(userId);
        run([&] { ui->showFeedBackDialog(); },
            [&] {
                FeedBackDialog* dialog = ui->getFeedBackDialog();
                EXPECT_EQ(dialog->contactEdit->text(), userId == std::string("-1") ? QString() : q(kPhone));
                EXPECT_EQ(dialog->getDialog()->focusWidget(), dialog->textEdit);
            });
    }
}

TEST_F(FeedBackAndSwitch, FeedbackFailureShowsTheReasonAndStaysOpen) {
    // The reason contains markup on purpose: it must reach the message unchanged.
    server->scriptFault("/api/feedback/v1/add", standin::Fault::status(901, "<b>服务忙</b>"));
    run([&] { ui->showFeedBackDialog(); },
        [&] {
            FeedBackDialog* dialog = ui->getFeedBackDialog();
            dialog->textEdit->setPlainText(QStringLiteral("找不到书签了怎么办"));
            dialog->contactEdit->setText(QStringLiteral("a@b.c"));
            dialog->submitButton->click();
            ASSERT_TRUE(waitForStopLoading());
            EXPECT_TRUE(dialog->getDialog()->isVisible());
            // The typed text stays in the form, so it can be sent again.
            EXPECT_EQ(dialog->textEdit->toPlainText(), QStringLiteral("找不到书签了怎么办"));
        });
    EXPECT_EQ(hub.lastMessage(), QStringLiteral("您的反馈提交失败, 原因: <b>服务忙</b>"));
}

TEST_F(FeedBackAndSwitch, SwitchUserSignsOutLeavingNoTokenAndReloadsTheGuest) {
    const QString uid = QString::number(seeded.uid);
    User signedIn;
    signedIn.userId = uid;
    signedIn.userToken = q(seeded.token);
    signedIn.userName = q(kPhone);
    signedIn.nickName = QStringLiteral("读者甲");
    // Stored as a row and set as the current user, because the sign-out has to empty the token in
    // both places.
    UserService().saveUser(&signedIn);
    UserService::setUser(&signedIn);
    settings->init(uid);
    cacheBook(7);
    QWidget mainWindow;
    hub.mainWindow = &mainWindow;

    ui->exitUser(QPoint(300, 200));
    QDialog* popUp = ui->getSwitchUserDialog();
    ASSERT_NE(popUp, nullptr);
    ASSERT_TRUE(popUp->isVisible());
    // Drops the calls made while the pop-up opened, so the order checked below comes from the
    // click alone.
    hub.calls.clear();
    popUp->findChild<QPushButton*>()->click();

    // The local part of the sign-out is complete when click() returns, so these checks need no
    // wait; only the logout request further down does.
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_TRUE(UserConfigService::storedExitStatus(uid));
    // The order counts: old data is cleared before the guest is loaded.
    EXPECT_EQ(hub.names().filter(QRegularExpression("clear|initUserData")), QStringList({"clear", "initUserData"}));
    EXPECT_EQ(UserService::USER->userId, User::NoneLoginUserId);
    EXPECT_TRUE(UserService::USER->userToken.isEmpty());
    EXPECT_EQ(UserService::USER->userName, q(kPhone));  // kept for the sign-in form
    EXPECT_EQ(settings->getUserId(), User::NoneLoginUserId);
    EXPECT_TRUE(FileUIService::FileEBookList->isEmpty());
    std::unique_ptr<User> row(UserService().loadByUserId(uid));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->userToken.isEmpty());
    ASSERT_TRUE(waitForRequests(1));
    const standin::LoggedRequest logout = lastRequest();
    EXPECT_EQ(logout.path, "/api/user/logout");
    // The request still carries the token, though the stored row has already lost it.
    EXPECT_EQ(header(logout, "token"), seeded.token);
    EXPECT_EQ(bodyOf(logout)["param"].toObject()["data"].toString(), uid);
}

TEST_F(FeedBackAndSwitch, PopUpIsMadeOnceAndMovedToEachPointByOperatingSystem) {
    struct Case {
        const char* os;
        int lift;
        int height;
        const char* dialogStyle;
    };
    // On WINDOWS the pop-up sits 10 higher than the given point: (40, 80) puts it at (40, 70), and
    // (500, 300) at (500, 290).
    const Case cases[] = {{"UnKnow", 0, 30, "#CCCCCC"}, {"WINDOWS", 10, 50, "#CCCCCC"}, {"MAC", 0, 30, "transparent"}};
    for (const Case& c : cases) {
        OSNameOverride os{QString::fromLatin1(c.os)};
        // A service keeps the pop-up it has made, so each system gets its own service, created
        // after the override is in place.
        UserMainUIService service(app.get(), &hub);
        EXPECT_EQ(service.getSwitchUserDialog(), nullptr);
        service.exitUser(QPoint(40, 80));
        QDialog* popUp = service.getSwitchUserDialog();
        ASSERT_NE(popUp, nullptr);
        EXPECT_EQ(popUp->pos(), QPoint(40, 80 - c.lift)) << c.os;
        // At least as wide as its button, which it holds whole.
        const QSize size = popUp->size();
        EXPECT_EQ(size.height(), c.height) << c.os;
        EXPECT_GE(size.width(), 108) << c.os;
        EXPECT_TRUE(popUp->styleSheet().contains(QLatin1String(c.dialogStyle))) << c.os;
        service.hideSwitchUserDialog();
        EXPECT_FALSE(popUp->isVisible());
        service.exitUser(QPoint(500, 300));
        // The same pointer after hiding shows that the pop-up is reused; only its position may
        // change, not its size.
        EXPECT_EQ(service.getSwitchUserDialog(), popUp);
        EXPECT_EQ(popUp->pos(), QPoint(500, 300 - c.lift)) << c.os;
        EXPECT_EQ(popUp->size(), size) << c.os;
        EXPECT_TRUE(popUp->isVisible());
    }
}

}  // namespace
